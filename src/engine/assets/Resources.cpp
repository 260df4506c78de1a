/*
 * Turns a resource path into a file below one root folder and hands back its contents as text,
 * bytes or a built asset. Each request goes through Locate, which checks the path and tries the
 * kind's extensions in order, and then through ReadFile unless only the location is wanted.
 * Textures, shaders and models also pass through Cached, which keeps one shared object per path in
 * the process-wide Store. Changing the root empties those caches, because their keys are relative
 * to it.
 */
#include "engine/assets/Resources.h"

#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>

#include "base/Log.h"
#include "engine/assets/Model.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

// The three maps are separate because one path may name several kinds: "Studio/Backdrop" can be a
// texture and a model at once.
struct Store {
  std::filesystem::path root;
  std::map<std::string, std::shared_ptr<Texture2D>> textures;
  std::map<std::string, std::shared_ptr<Shader>> shaders;
  std::map<std::string, std::shared_ptr<Model>> models;
};

// The root is worked out on first use, so a program that never calls SetRoot still gets one: the
// folder found near the executable, or else "assets" under the working directory of that moment.
Store& TheStore() {
  static Store store = [] {
    Store s;
    s.root = Resources::FolderBesideProgram().value_or(std::filesystem::current_path() / "assets");
    return s;
  }();
  return store;
}

// Refusing a leading dot rules out "..", and refusing an empty segment rules out a leading,
// doubled or trailing slash. A leading slash matters most, since joining an absolute path to the
// root would replace the root.
bool SafeSegment(const std::string& segment) {
  if (segment.empty() || segment.size() > 128 || segment[0] == '.') return false;
  for (char c : segment) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
              c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// The file of a resource with the first extension that exists.
std::optional<std::filesystem::path> Locate(const std::string& path, std::initializer_list<const char*> extensions) {
  // The check comes before the path touches the file system, so every loader that goes through
  // here gets it.
  if (!Resources::IsSafePath(path)) {
    tiko::LogWarning("Resource path refused: \"" + path + "\"");
    return std::nullopt;
  }
  for (const char* extension : extensions) {
    // The extension is appended and not substituted, because a name may contain dots itself:
    // "v1.2" becomes "v1.2.png", where replacing would give "v1.png".
    std::filesystem::path file = TheStore().root / (path + "." + extension);
    // With an error code, a missing or unreachable file counts as not found instead of raising an
    // exception.
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) return file;
  }
  return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& file) {
  // One read of the whole file at its size, not a character at a time through the stream.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  // The stream was opened at its end, so this position is the file's size; a failed query gives
  // −1. An empty file is a valid result with no bytes, not a null one.
  std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
  return bytes;
}

std::optional<AssetBytes> LoadKind(const std::string& path, std::initializer_list<const char*> extensions) {
  auto file = Locate(path, extensions);
  if (!file) return std::nullopt;
  auto bytes = ReadFile(*file);
  if (!bytes) return std::nullopt;
  // The extension tells the caller which candidate matched; substr drops its dot, so ".ogg"
  // becomes "ogg".
  return AssetBytes{std::move(*bytes), file->extension().string().substr(1)};
}

// Returns the cached object or builds one with make. An exception from make is logged and becomes
// null, so callers handle missing and damaged files alike.
template <class T, class Make>
std::shared_ptr<T> Cached(std::map<std::string, std::shared_ptr<T>>& cache, const std::string& path, Make make) {
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  std::shared_ptr<T> made;
  try {
    made = make();
  } catch (const std::exception& error) {
    tiko::LogFailure("Resource \"" + path + "\" could not be loaded", error);
    return nullptr;
  }
  // Null results are not stored, so a file that appears or is repaired later is found by the next
  // call.
  if (made) cache[path] = made;
  return made;
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
  TheStore().root = std::move(root);
  ClearCache();
}

const std::filesystem::path& Resources::Root() { return TheStore().root; }

// Looks in the program's own folder and then in up to three parents. For /work/build/bin/app it
// tries /work/build/bin/assets, /work/build/assets, /work/assets and /assets.
std::optional<std::filesystem::path> Resources::FolderBesideProgram() {
  std::error_code error;
  // On Linux this link names the running executable, whatever the working directory is.
  auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  // The build keeps one assets folder at the top of its tree; programs sit a few folders below.
  std::filesystem::path dir = program.parent_path();
  for (int level = 0; level < 4 && !dir.empty(); ++level, dir = dir.parent_path()) {
    auto folder = dir / "assets";
    if (std::filesystem::is_directory(folder, error)) return folder;
    // The file system root is its own parent, so the climb ends there.
    if (dir == dir.parent_path()) break;
  }
  return std::nullopt;
}

// Splits at each slash and checks every piece: "Engine/Unlit" yields "Engine" and then "Unlit",
// the last one being recognised by the missing slash after it.
bool Resources::IsSafePath(const std::string& path) {
  if (path.empty() || path.size() > 512) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('/', start);
    std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!SafeSegment(segment)) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// True when a file of at least one kind is there; it is not opened, so loading it may still fail.
bool Resources::Exists(const std::string& path) {
  return Locate(path, {"json", "txt", "bytes", "png", "jpg", "jpeg", "glsl", "glb", "ttf", "otf", "ogg", "mp3"})
      .has_value();
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
  auto asset = LoadKind(path, {"json", "txt"});
  if (!asset) return std::nullopt;
  return std::string(asset->bytes.begin(), asset->bytes.end());
}

std::optional<std::vector<std::uint8_t>> Resources::LoadBytes(const std::string& path) {
  auto asset = LoadKind(path, {"bytes"});
  if (!asset) return std::nullopt;
  // The move is explicit because a member of a local object would otherwise be copied on return.
  return std::move(asset->bytes);
}

std::shared_ptr<Texture2D> Resources::LoadTexture(const std::string& path) {
  return Cached(TheStore().textures, path, [&]() -> std::shared_ptr<Texture2D> {
    auto file = Locate(path, {"png", "jpg", "jpeg"});
    auto bytes = file ? ReadFile(*file) : std::nullopt;
    if (!bytes) return nullptr;
    // The reload callback below holds its own copy of the resolved file path, so a later SetRoot
    // does not redirect it. If the file can no longer be read, it supplies empty bytes.
    auto texture = Texture2D::FromImage(*bytes, true);
    texture->SetName(path);
    // An asset is read again when its pixels are wanted once more, so the GPU holds the only copy.
    texture->KeepOnlyOnGpu([file = *file] { return ReadFile(file).value_or(std::vector<std::uint8_t>{}); });
    return texture;
  });
}

std::shared_ptr<Shader> Resources::LoadShader(const std::string& path) {
  return Cached(TheStore().shaders, path, [&]() -> std::shared_ptr<Shader> {
    auto file = Locate(path, {"glsl"});
    if (!file) return nullptr;
    auto bytes = ReadFile(*file);
    if (!bytes) return nullptr;
    // Include names follow the same rules as resource paths: they start at the root, not at the
    // including file's folder, and carry no extension.
    auto include = [](const std::string& name) -> std::optional<std::string> {
      auto found = Locate(name, {"glsl"});
      if (!found) return std::nullopt;
      auto text = ReadFile(*found);
      if (!text) return std::nullopt;
      return std::string(text->begin(), text->end());
    };
    return std::make_shared<Shader>(path, std::string(bytes->begin(), bytes->end()), include);
  });
}

std::shared_ptr<Model> Resources::LoadModel(const std::string& path) {
  return Cached(TheStore().models, path, [&]() -> std::shared_ptr<Model> {
    auto asset = LoadKind(path, {"glb"});
    if (!asset) return nullptr;
    // The model is named after the last segment: in "Studio/Backdrop" the slash is at 6, so the
    // name starts at 7 and is "Backdrop". Without a slash the whole path is used.
    std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    return Model::FromGlb(asset->bytes, name);
  });
}

std::optional<AssetBytes> Resources::LoadFontBytes(const std::string& path) { return LoadKind(path, {"ttf", "otf"}); }

std::optional<std::filesystem::path> Resources::FontFile(const std::string& path) {
  return Locate(path, {"ttf", "otf"});
}

std::optional<AssetBytes> Resources::LoadAudioBytes(const std::string& path) { return LoadKind(path, {"ogg", "mp3"}); }

// Only the cache's references go; an object still held elsewhere lives on, and the next load of
// its path builds a second one.
void Resources::ClearCache() {
  TheStore().textures.clear();
  TheStore().shaders.clear();
  TheStore().models.clear();
}

}  // namespace engine
