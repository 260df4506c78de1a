// tiko-content: generates every asset of the game and the stand-in server's files.
//   tiko-content --assets DIR --server-content DIR --fonts DIR [--server-host H] [--server-port N]
// Exits with 1 and names every problem when anything it wrote fails its checks.

#include <exception>
#include <string>
#include <string_view>

#include "base/Log.h"
#include "content/Generator.h"

int main(int argc, char** argv) {
  tiko::content::GeneratorOptions options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--assets")
      options.assets = value;
    else if (name == "--server-content")
      options.serverContent = value;
    else if (name == "--fonts")
      options.fonts = value;
    else if (name == "--server-host")
      options.server.host = value;
    else if (name == "--server-port")
      options.server.port = std::stoi(value);
    else {
      tiko::LogError("unknown option " + std::string(name));
      return 2;
    }
  }
  if (options.assets.empty() || options.serverContent.empty() || options.fonts.empty()) {
    tiko::LogError(
        "usage: tiko-content --assets DIR --server-content DIR --fonts DIR [--server-host H] [--server-port N]");
    return 2;
  }
  try {
    const auto problems = tiko::content::Generate(options);
    for (const auto& problem : problems) tiko::LogError("tiko-content: " + problem);
    return problems.empty() ? 0 : 1;
  } catch (const std::exception& error) {
    tiko::LogError(std::string("tiko-content failed: ") + error.what());
    return 1;
  }
}
