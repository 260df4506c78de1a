/*
 * Answers questions about a song's length, charts and resources from its fields alone; missing or
 * short lists give a plain no or none.
 */
#include "core/catalog/Song.h"

#include "base/Files.h"

namespace tiko {

double Song::PlayDuration() const { return arcadeDuration > 0 ? arcadeDuration : duration; }

bool Song::HasFullCharts() const {
  // Both lists need exactly three entries, one for each level from easy to hard, so callers may
  // index them with 0 to 2 after a true result.
  return fullCharts && fullChartRevisions && fullCharts->size() == 3 && fullChartRevisions->size() == 3;
}

bool Song::HasExtreme() const {
  return !extremeChartRevision.empty() && !fullExtremeChartRevision.empty() && !packageRevision.empty();
}

std::optional<std::string> Song::Revision(int level, bool arcade) const {
  if (level >= 3) return arcade ? extremeChartRevision : fullExtremeChartRevision;
  const auto& revisions = arcade ? chartRevisions : fullChartRevisions;
  // A list from outside data may be shorter than three entries: that level simply has no revision.
  if (level < 0 || !revisions || static_cast<std::size_t>(level) >= revisions->size()) return std::nullopt;
  return (*revisions)[static_cast<std::size_t>(level)];
}

std::optional<std::string> Song::ResourcePath(std::string_view prefix) const {
  if (!IsSafeId(id)) return std::nullopt;
  return std::string(prefix) + id;
}

}  // namespace tiko
