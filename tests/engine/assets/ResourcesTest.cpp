/*
 * Loads text, bytes, audio, fonts, textures and shaders by path without extension from a small
 * folder tree written anew for each test. The fixture points the shared root of Resources at the
 * Game folder inside that tree and puts the old root back afterwards, since the root outlives a
 * single test. Missing, refused and malformed assets are expected to come back as null, with the
 * reason read from the captured log.
 */
#include <gtest/gtest.h>

#include "base/TempFolder.h"

#include <filesystem>
#include <fstream>

#include "base/Log.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/Resources.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before SetRoot below replaces it, so that TearDown can restore it.
    previous = Resources::Root();
    fs::create_directories(root / "Game" / "Text");
    Write("Game/Text/hello.json", "{\"a\":1}");
    Write("Game/Text/notes.txt", "Grüße");
    Write("Game/data.bytes", std::string("\x01\x02\x03", 3));
    Write("Game/song.ogg", "OggS");
    Write("Game/Fonts.ttf", "font");
    // Lies beside Game, not in it, so the paths that climb out of the root name a real file and a
    // null result cannot be put down to a missing one.
    Write("outside.txt", "secret");
    std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // top row: red, blue
    auto png = ImageCodec::EncodePng(2, 1, 4, rgba);
    Write("Game/pixel.png", std::string(png.begin(), png.end()));
    Resources::SetRoot(root / "Game");
  }
  void TearDown() override { Resources::SetRoot(previous); }
  // Binary mode keeps the bytes as given, with no newline translation.
  void Write(const std::string& path, const std::string& text) { std::ofstream(root / path, std::ios::binary) << text; }
  tiko::TempFolder temp_;  // first member: removed after everything that uses it
  // Built from temp_, so it has to stay declared after it.
  fs::path root{temp_.Path()};
  fs::path previous;
};

TEST_F(ResourcesTest, LoadsByPathWithoutExtension) {
  EXPECT_EQ(*Resources::LoadText("Text/hello"), "{\"a\":1}");
  EXPECT_EQ(*Resources::LoadText("Text/notes"), "Grüße");
  EXPECT_EQ(*Resources::LoadBytes("data"), (std::vector<std::uint8_t>{1, 2, 3}));
  auto audio = Resources::LoadAudioBytes("song");
  ASSERT_TRUE(audio);
  EXPECT_EQ(audio->extension, "ogg");
  EXPECT_EQ(Resources::LoadFontBytes("Fonts")->extension, "ttf");
  auto texture = Resources::LoadTexture("pixel");
  ASSERT_TRUE(texture);
  // Column 1 of the single row is the blue pixel.
  EXPECT_EQ(texture->GetPixel32(1, 0), (Color32{0, 0, 255, 255}));
  EXPECT_EQ(Resources::LoadTexture("pixel"), texture);  // cached
  EXPECT_TRUE(Resources::Exists("Text/hello"));
  EXPECT_TRUE(Resources::Exists("song"));
}

TEST_F(ResourcesTest, MissingIsNull) {
  EXPECT_FALSE(Resources::LoadText("Text/absent"));
  EXPECT_FALSE(Resources::LoadText("data"));  // bytes are not text
  EXPECT_EQ(Resources::LoadTexture("absent"), nullptr);
  EXPECT_EQ(Resources::LoadShader("absent"), nullptr);
  EXPECT_FALSE(Resources::Exists("absent"));
}

TEST_F(ResourcesTest, UnsafePathsAreRefused) {
  // Covers climbing out of the root, an absolute path, empty segments, an empty path, a leading
  // dot, a backslash and a control character.
  const char* unsafe[] = {"../outside", "Text/../../outside", "/etc/passwd",  "Text//hello", "",
                          ".hidden",    "Text\\hello",        "Text/hel\nlo", "Text/hello/"};
  tiko::LogCapture capture;
  for (const char* path : unsafe) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(Resources::IsSafePath(path));
    EXPECT_FALSE(Resources::LoadText(path));
  }
  EXPECT_TRUE(capture.Contains("Resource path refused"));
  // Spaces, hyphens, digits and a dot inside a name remain allowed.
  EXPECT_TRUE(Resources::IsSafePath("Materials/Rooms/loft-2 b.v3"));
}

// The leading comment lines of a shader set its render state: "depth: test" turns testing on and
// leaves writing off. The include is named like a resource, without extension, and its uniforms
// count as properties of the shader that includes it.
TEST_F(ResourcesTest, ShaderHeaderAndIncludes) {
  Write("Game/Common.glsl", "uniform vec4 _Shared;\n");
  Write(
      "Game/Glow.glsl",
      "// blend: additive\n// depth: test\n// cull: off\n// queue: 3100\n#include \"Common\"\nuniform float _Glow;\n");
  Write("Game/Bad.glsl", "// blend: sometimes\n");
  Write("Game/Lost.glsl", "#include \"Nowhere\"\n");
  auto shader = Resources::LoadShader("Glow");
  ASSERT_TRUE(shader);
  EXPECT_EQ(shader->Blend(), BlendMode::Additive);
  EXPECT_TRUE(shader->DepthTest());
  EXPECT_FALSE(shader->DepthWrite());
  EXPECT_EQ(shader->Cull(), CullMode::Off);
  EXPECT_EQ(shader->Queue(), 3100);
  EXPECT_TRUE(shader->HasProperty(PropertyId("_Glow")));
  EXPECT_TRUE(shader->HasProperty(PropertyId("_Shared")));
  EXPECT_FALSE(shader->HasProperty(PropertyId("_Other")));
  tiko::LogCapture capture;
  EXPECT_EQ(Resources::LoadShader("Bad"), nullptr);
  EXPECT_EQ(Resources::LoadShader("Lost"), nullptr);
  EXPECT_TRUE(capture.Contains("unknown blend \"sometimes\""));
  EXPECT_TRUE(capture.Contains("missing include \"Nowhere\""));
}

}  // namespace
}  // namespace engine
