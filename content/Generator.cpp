/*
 * Runs the whole content build in a fixed order: shared assets first, then the songs in parallel,
 * then everything that needs all songs at once, and last a check of what was written. Content
 * faults are collected in one problems list and returned, so a single run reports many of them,
 * while exceptions from writing or generating pass to the caller. The two ContentFolder objects
 * receive the output, and later steps read some of it back from there.
 */
#include "content/Generator.h"

#include <mutex>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "content/Artwork.h"
#include "content/AwardModels.h"
#include "content/BuiltInAssets.h"
#include "content/ComboDigits.h"
#include "content/ContentChecks.h"
#include "content/ContentFolder.h"
#include "content/GeneratedSong.h"
#include "content/Parallel.h"
#include "content/Presentation.h"
#include "content/RadioContent.h"
#include "content/RecordArt.h"
#include "content/ServerContent.h"
#include "content/StageModels.h"
#include "content/StageTextures.h"
#include "content/TextPainter.h"
#include "core/catalog/CatalogRules.h"

namespace tiko::content {
namespace {

// Far above any feed the generator writes; the rules, not the size, decide.
constexpr std::uint64_t kFeedBytes = 64ull << 20;

}  // namespace

std::vector<std::string> Generate(const GeneratorOptions& options) {
  ContentFolder assets(options.assets);
  ContentFolder server(options.serverContent);
  assets.RemovePreviousRun();
  server.RemovePreviousRun();
  WriteFonts(assets, options.fonts);
  // The painter takes its font from the assets folder, so WriteFonts must have run before.
  const TextPainter titles(TitleFont(assets));
  WriteInterfacePictures(assets);
  WriteComboDigits(assets, titles);
  WriteRecordArt(assets);
  Problems problems = CheckIcon(AdaptiveIcon());
  WriteSounds(assets);
  WriteStageTextures(assets);
  Append(problems, WriteStageModels(assets));
  WritePresentation(assets);
  WriteAwardAssets(assets);

  const std::vector<SongPlan> builtInPlans = BuiltInSongs();
  const std::vector<SongPlan> packagePlans = PackageSongs();
  const int builtInCount = static_cast<int>(builtInPlans.size());
  // Sized before the jobs start, so each job fills the slot of its own plan and the order follows
  // the plans, whichever thread finishes first.
  std::vector<GeneratedSong> builtIn(builtInPlans.size());
  std::vector<GeneratedSong> packages(packagePlans.size());
  std::mutex mutex;
  ParallelFor(static_cast<int>(builtInPlans.size() + packagePlans.size()), [&](int i) {
    // Job numbers run through both lists: with 10 built-in songs, job 12 is package 2.
    const bool package = i >= builtInCount;
    const SongPlan& plan =
        package ? packagePlans[static_cast<std::size_t>(i - builtInCount)] : builtInPlans[static_cast<std::size_t>(i)];
    GeneratedSong song = GenerateSong(plan, package);
    Problems found = CheckSong(song, package);
    // Only built-in songs put their files into the assets here. This happens outside the lock, so
    // several threads use assets and titles at the same time.
    if (!package) {
      WriteSongResources(assets, song);
      WriteCover(assets, song, titles);
    }
    // Guards the shared problems list; generating and checking stay outside it so that jobs do not
    // wait for each other.
    std::lock_guard lock(mutex);
    Append(problems, found);
    (package ? packages[static_cast<std::size_t>(i - builtInCount)] : builtIn[static_cast<std::size_t>(i)]) =
        std::move(song);
  });

  // A daily setlist may name downloadable songs as well: every song's full charts make hooks.
  std::vector<const GeneratedSong*> medleySongs;
  for (const auto* list : {&builtIn, &packages})
    for (const GeneratedSong& song : *list) medleySongs.push_back(&song);
  // medleySongs points into builtIn and packages, so neither vector may be resized while it is in
  // use.
  Append(problems, CheckMedleys(medleySongs));
  const Catalog catalog = WriteCatalog(assets, builtIn);
  WriteTexts(assets, builtIn, packages, options.server.Origin());
  WriteArtistMarks(assets, builtIn, packages);
  WriteServerContent(server, assets, builtIn, packages, options.server, titles, problems);
  WriteRadioProgramme(server, builtIn, problems);
  // What the server serves, read back as the app reads it.
  const SongFeed feed = JsonRead<SongFeed>(ReadText(server.PathOf(kFeedPath), kFeedBytes));
  // Checks the feed parsed from the written file, so WriteServerContent has to be finished by
  // then.
  Append(problems, CheckFeed(feed, catalog, options.server));
  const SongFeed second = JsonRead<SongFeed>(ReadText(server.PathOf(kSecondFeedPath), kFeedBytes));
  Append(problems, CheckFeed(second, catalog, options.server));
  // Combine may reject the pair by throwing; that becomes one more problem instead of ending the
  // run.
  try {
    // The values are compared as JSON text: adding the second feed over the first must leave
    // exactly the second.
    if (JsonWrite(CatalogRules::Combine(catalog, feed, second, options.server)) != JsonWrite(second))
      problems.push_back("the second feed does not replace the first whole");
  } catch (const std::exception& error) {
    problems.push_back(std::string("the second feed is no upgrade of the first: ") + error.what());
  }
  // Writes, parses and writes again; a field lost or altered on the way shows up as a difference
  // in the text.
  const Catalog reread = JsonRead<Catalog>(JsonWrite(catalog, true));
  if (JsonWrite(reread) != JsonWrite(catalog)) problems.push_back("catalog does not read back as written");
  // The lists are saved after the last file has been written to either folder.
  assets.SaveList();
  server.SaveList();
  LogInfo("tiko-content: " + std::to_string(assets.Written().size()) + " assets, " +
          std::to_string(server.Written().size()) + " server files");
  return problems;
}

}  // namespace tiko::content
