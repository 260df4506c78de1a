#pragma once

namespace tiko {

// The state of a note in a judging session. Active: the head was accepted and the note is still
// being held, swiped or slid.
enum class NoteState : int { Pending = 0, Hit = 1, Miss = 2, Active = 3 };

}  // namespace tiko
