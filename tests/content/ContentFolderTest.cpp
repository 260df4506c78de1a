// The generator's output folder: what one run wrote is exactly what the next run removes.

#include <gtest/gtest.h>

#include "base/TempFolder.h"

#include <filesystem>

#include "base/Errors.h"
#include "base/Files.h"
#include "content/ContentFolder.h"

namespace tiko::content {
namespace {

// Runs ContentFolder twice over one temporary root: a first run writes files and saves its list,
// and a second object removes exactly those. Names that leave the root are refused.
class ContentFolderTest : public ::testing::Test {
 protected:
  tiko::TempFolder temp_;  // first member: removed after everything that uses it
  std::string root_{temp_.Path()};
};

TEST_F(ContentFolderTest, NextRunRemovesOnlyWhatThePreviousRunWrote) {
  {
    ContentFolder folder(root_);
    folder.Write("Tiko/Charts/a.json", std::string_view("{}"));
    folder.Write("Tiko/old.txt", std::string_view("old"));
    folder.SaveList();
  }
  // Written past the ContentFolder, so it is on no list and must survive.
  WriteText(JoinPath(root_, "Tiko/Shaders.glsl"), "copied in by another step");
  // A new object knows the earlier files only through the list saved above.
  ContentFolder next(root_);
  next.RemovePreviousRun();
  EXPECT_FALSE(FileExists(JoinPath(root_, "Tiko/Charts/a.json")));
  EXPECT_FALSE(FileExists(JoinPath(root_, "Tiko/old.txt")));
  EXPECT_TRUE(FileExists(JoinPath(root_, "Tiko/Shaders.glsl")));
  EXPECT_TRUE(next.Written().empty());
}

TEST_F(ContentFolderTest, RefusesNamesOutsideTheFolder) {
  ContentFolder folder(root_);
  for (const char* name : {"../escape.txt", "/absolute.txt", "Tiko/../../x.txt", ""})
    EXPECT_THROW(folder.Write(name, std::string_view("x")), ArgumentError) << name;
  EXPECT_EQ(folder.Write("Tiko/a.txt", std::string_view("abc")), JoinPath(root_, "Tiko/a.txt"));
  // Written() maps the relative name to its length in bytes.
  EXPECT_EQ(folder.Written().at("Tiko/a.txt"), 3);
}

}  // namespace
}  // namespace tiko::content
