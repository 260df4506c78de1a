#pragma once
// Assets loaded by path without extension ("Engine/Unlit", "Studio/Backdrop") from the assets
// folder, by kind: text (.json, .txt), bytes (.bytes), texture (.png, .jpg, .jpeg), shader
// (.glsl), model (.glb), font bytes (.ttf, .otf), audio bytes (.ogg, .mp3). A missing resource
// is null. A path must be made of safe segments (letters, digits, space, '-', '_', '.', not
// starting with '.'), so no value can climb out of the assets folder; an unsafe path is refused
// and logged. Textures, shaders and models are cached by path.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Texture2D;
class Shader;
class Model;

struct AssetBytes {
  std::vector<std::uint8_t> bytes;
  std::string extension;  // without the dot, lower case: "ogg", "ttf"
};

class Resources {
 public:
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& Root();
  // The assets folder beside the running program: "assets" next to it or next to one of its
  // nearest parent folders (the build tree keeps one at its top), if there is one.
  static std::optional<std::filesystem::path> FolderBesideProgram();

  static bool IsSafePath(const std::string& path);
  static bool Exists(const std::string& path);

  static std::optional<std::string> LoadText(const std::string& path);
  static std::optional<std::vector<std::uint8_t>> LoadBytes(const std::string& path);
  static std::shared_ptr<Texture2D> LoadTexture(const std::string& path);
  static std::shared_ptr<Shader> LoadShader(const std::string& path);
  static std::shared_ptr<Model> LoadModel(const std::string& path);
  static std::optional<AssetBytes> LoadFontBytes(const std::string& path);
  // The file of a font resource, for a reader that maps it instead of reading it.
  static std::optional<std::filesystem::path> FontFile(const std::string& path);
  static std::optional<AssetBytes> LoadAudioBytes(const std::string& path);

  // Forgets cached textures, shaders and models.
  static void ClearCache();
};

}  // namespace engine
