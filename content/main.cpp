// tiko-content: generates every asset of the game and the stand-in server's files.
//   tiko-content --assets DIR --server-content DIR --fonts DIR [--server-host H] [--server-port N]
// (--help lists the flags.) Exits with 1 and names every problem when anything it wrote fails its
// checks.

#include <exception>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "base/Log.h"
#include "content/Generator.h"

namespace {

tiko::content::GeneratorOptions OptionsFrom(const std::vector<tiko::GivenFlag>& given) {
  tiko::content::GeneratorOptions options;
  for (const auto& [flag, value] : given) {
    if (flag == "--assets")
      options.assets = value;
    else if (flag == "--server-content")
      options.serverContent = value;
    else if (flag == "--fonts")
      options.fonts = value;
    else if (flag == "--server-host")
      options.server.host = value;
    else if (flag == "--server-port")
      options.server.port = static_cast<int>(tiko::WholeNumber(value, flag, 1, 65535));
  }
  return options;
}

int Generate(const tiko::content::GeneratorOptions& options) {
  try {
    const auto problems = tiko::content::Generate(options);
    for (const auto& problem : problems) tiko::LogError("tiko-content: " + problem);
    return problems.empty() ? 0 : 1;
  } catch (const std::exception& error) {
    tiko::LogError(std::string("tiko-content failed: ") + error.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const tiko::CommandLine commandLine(
      "tiko-content", {
                          {"--assets", "DIR", "folder the game's resources are written to", true},
                          {"--server-content", "DIR", "folder the stand-in server's files are written to", true},
                          {"--fonts", "DIR", "folder of the fonts scripts/fonts fetched (the build does)", true},
                          {"--server-host", "HOST", "host the demo packages point at (default 127.0.0.1)"},
                          {"--server-port", "N", "port the demo packages point at (default 8443)"},
                      });
  return commandLine.Main(argc, argv, OptionsFrom, Generate);
}
