#pragma once

namespace tiko {

// The four shelves of the explore page.
enum class ExploreShelf { ForYou = 0, NewToYou = 1, Gold = 2, Short = 3 };

}  // namespace tiko
