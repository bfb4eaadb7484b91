/*
 * Checks that the media detector reports the type and length of each stream in a clip, and that it
 * treats names strictly as files. The clip is generated once for the whole suite and shared, while
 * each test creates its own detector through COM. A test gives the detector a file name first,
 * then selects a stream, then asks about it; after a name that fails, those later calls must fail
 * too.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Com.h"
#include "platform/ComPtr.h"
#include "platform/MediaDet.h"
#include "platform/MediaGuids.h"

namespace {

// A clip made with the ffmpeg command: 2.5 s of video at 10 frames/s and 3 s of audio.
class MediaDetector : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/tarnwick-media-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    clip = directory / "clip.mov";
    // Needs the ffmpeg program on the search path. The single quotes keep the shell from splitting
    // the output path, and an exit code other than 0 stops the suite's setup.
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=duration=2.5:size=64x48:rate=10 "
        "-f lavfi -i sine=duration=3:sample_rate=8000 -c:v mjpeg -c:a pcm_s16le '" +
        clip.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(directory); }

  void SetUp() override {
    ASSERT_EQ(CoCreateInstance(CLSID_MediaDet, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                               IID_IMediaDet, detector_.PutVoid()),
              S_OK);
  }

  // Widens each byte to one UTF-16 unit, which is correct for ASCII paths.
  static std::u16string Wide(const std::filesystem::path& path) {
    const std::string narrow = path.string();
    return std::u16string(narrow.begin(), narrow.end());
  }

  static inline std::filesystem::path directory;
  static inline std::filesystem::path clip;
  ComPtr<IMediaDet> detector_;
};

TEST_F(MediaDetector, MeasuresEachStreamOfAClipInSeconds) {
  // A named string, because put_Filename is given a pointer to characters it could modify.
  std::u16string name = Wide(clip);
  ASSERT_EQ(detector_->put_Filename(name.data()), S_OK);
  LONG streams = 0;
  ASSERT_EQ(detector_->get_OutputStreams(&streams), S_OK);
  ASSERT_EQ(streams, 2);

  struct Expected {
    GUID type;
    double seconds;
  };
  const Expected expected[] = {{MEDIATYPE_Video, 2.5}, {MEDIATYPE_Audio, 3.0}};
  for (LONG stream = 0; stream < 2; ++stream) {
    // The type and length calls take no stream number, so they answer for the stream selected
    // here.
    ASSERT_EQ(detector_->put_CurrentStream(stream), S_OK);
    GUID type{};
    EXPECT_EQ(detector_->get_StreamType(&type), S_OK);
    EXPECT_EQ(type, expected[stream].type);
    double seconds = 0;
    EXPECT_EQ(detector_->get_StreamLength(&seconds), S_OK);
    // Video is 25 frames at 10 per second, so 2.5 s, and audio is 24000 samples at 8000 per
    // second, so 3 s. The unequal lengths show that each stream is measured by itself and not by
    // the length of the clip.
    EXPECT_NEAR(seconds, expected[stream].seconds, 1e-3) << stream;
  }
  // Two streams make 0 and 1 the valid numbers, so these are the nearest ones outside.
  EXPECT_EQ(detector_->put_CurrentStream(2), E_INVALIDARG);
  EXPECT_EQ(detector_->put_CurrentStream(-1), E_INVALIDARG);
}

TEST_F(MediaDetector, NamesAreFilesEvenWithAColon) {
  // What stands before the colon could be taken for a protocol, yet the file must open.
  const std::filesystem::path colon = directory / "take:1.mov";
  std::filesystem::copy_file(clip, colon, std::filesystem::copy_options::overwrite_existing);
  std::u16string name = Wide(colon);
  EXPECT_EQ(detector_->put_Filename(name.data()), S_OK);
  // A protocol prefix is part of a file name, not a way to reach another source.
  name = u"concat:" + Wide(clip);
  // The clip itself exists, but no file has the name with the prefix, so the lookup must fail.
  EXPECT_EQ(detector_->put_Filename(name.data()), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(MediaDetector, FilesThatAreMissingOrNotMediaFail) {
  std::ofstream(directory / "notes.txt") << "these are not moving pictures\n";
  struct Case {
    std::filesystem::path path;
    HRESULT expected;
  };
  const Case cases[] = {
      {directory / "absent.mov", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {directory / "notes.txt", VFW_E_UNKNOWN_FILE_TYPE},
  };
  for (const Case& c : cases) {
    std::u16string name = Wide(c.path);
    EXPECT_EQ(detector_->put_Filename(name.data()), c.expected) << c.path;
    // One detector serves both cases, so a failed name must not leave a usable stream behind.
    double seconds = -1;
    EXPECT_TRUE(FAILED(detector_->get_StreamLength(&seconds))) << c.path;
    EXPECT_TRUE(FAILED(detector_->put_CurrentStream(0))) << c.path;
  }
}

}  // namespace
