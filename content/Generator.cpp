#include "content/Generator.h"

#include <filesystem>
#include <mutex>

#include "base/Json.h"
#include "base/Log.h"
#include "content/BuiltInAssets.h"
#include "content/ContentChecks.h"
#include "content/ContentFolder.h"
#include "content/GeneratedSong.h"
#include "content/Parallel.h"
#include "content/ServerContent.h"
#include "content/TextPainter.h"

namespace tiko::content {
namespace {

// Generated folders are emptied first, so nothing of an earlier run survives.
void Clear(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(folder) / "Tiko", ignored);
  std::filesystem::remove_all(std::filesystem::path(folder) / "assets", ignored);
  std::filesystem::remove_all(std::filesystem::path(folder) / "tiko", ignored);
}

}  // namespace

std::vector<std::string> Generate(const GeneratorOptions& options) {
  Clear(options.assets);
  Clear(options.serverContent);
  ContentFolder assets(options.assets);
  ContentFolder server(options.serverContent);
  WriteFonts(assets, options.fonts);
  const TextPainter titles(TitleFont(assets));
  WriteInterfacePictures(assets);
  WriteSounds(assets);

  const std::vector<SongPlan> builtInPlans = BuiltInSongs();
  const std::vector<SongPlan> packagePlans = PackageSongs();
  const int builtInCount = static_cast<int>(builtInPlans.size());
  std::vector<GeneratedSong> builtIn(builtInPlans.size());
  std::vector<GeneratedSong> packages(packagePlans.size());
  Problems problems;
  std::mutex mutex;
  ParallelFor(static_cast<int>(builtInPlans.size() + packagePlans.size()), [&](int i) {
    const bool package = i >= builtInCount;
    const SongPlan& plan = package ? packagePlans[static_cast<std::size_t>(i - builtInCount)]
                                   : builtInPlans[static_cast<std::size_t>(i)];
    GeneratedSong song = GenerateSong(plan, package);
    Problems found = CheckSong(song, package);
    if (!package) {
      WriteSongResources(assets, song);
      WriteCover(assets, song, titles);
    }
    std::lock_guard lock(mutex);
    Append(problems, found);
    (package ? packages[static_cast<std::size_t>(i - builtInCount)] : builtIn[static_cast<std::size_t>(i)]) = std::move(song);
  });

  const Catalog catalog = WriteCatalog(assets, builtIn);
  WriteTexts(assets, builtIn, packages, options.server.Origin());
  WriteServerContent(server, assets, builtIn, packages, options.server, titles, problems);
  const Catalog reread = JsonRead<Catalog>(JsonWrite(catalog, true));
  if (JsonWrite(reread) != JsonWrite(catalog)) problems.push_back("catalog does not read back as written");
  LogInfo("tiko-content: " + std::to_string(assets.Written().size()) + " assets, " +
          std::to_string(server.Written().size()) + " server files");
  return problems;
}

}  // namespace tiko::content
