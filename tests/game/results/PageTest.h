#pragma once
// The booted game with the probes the progress page tests read: a named object's text, whether
// a text shows anywhere on the menu, the width of a bar's fill; and records of played songs.

#include <string>
#include <utility>
#include <vector>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "profile/TikoProfile.h"

namespace tiko::test {

class PageTest : public GameTest {
 protected:
  void Boot(std::vector<std::string> extra = {}) {
    Start(std::move(extra));
    Frame(3);
  }
  std::string TextOn(const std::string& name) {
    engine::Object* object = Find(name);
    if (object == nullptr) return "<" + name + " missing>";
    auto* text = object->GetComponentInChildren<engine::Text>(true);
    return text != nullptr ? text->GetText() : "";
  }
  bool AnyText(const std::string& value) {
    for (engine::Text* text : game->menu->Owner().GetComponentsInChildren<engine::Text>(true))
      if (text->GetText() == value) return true;
    return false;
  }
  void AddRecord(const std::string& song, const std::string& difficulty, bool full, int score, double accuracy,
                 int medal) {
    TikoRecord record;
    record.key = song + ":" + difficulty + (full ? ":full-r1" : ":r1") + ":score-5";
    record.score = score;
    record.best_accuracy = accuracy;
    record.medal = medal;
    game->profile->records.push_back(record);
  }
  float FillWidth(const std::string& name) {
    auto* fill = engine::RectTransform::Of(*Find(name));
    return fill->AnchorMax().x - fill->AnchorMin().x;
  }
};

}  // namespace tiko::test
