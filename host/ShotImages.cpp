/*
 * Names the pictures to write for a list of shots and looks after the folder they go to.
 * ShotImages turns each shot that has a best frame into three entries, and ImageFolder checks or
 * makes the folder and joins names to its path. Prepare has to come before PathOf, which uses the
 * path stored there.
 */
#include "host/ShotImages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::vector<ShotImage> ShotImages(const std::vector<ShotSummary>& shots) {
  std::vector<ShotImage> images;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const ShotSummary& s = shots[i];
    // The skipped shot still uses up its i, so the numbers in the names stay in step with the shot
    // listings.
    if (s.bestFrame < 0) continue;
    const int64_t base = s.firstNumber - s.shot->firstFrame;  // the number of index 0
    const std::pair<const char*, int32_t> roles[] = {
        {"first", s.shot->firstFrame}, {"best", s.bestFrame}, {"last", s.shot->lastFrame}};
    for (const auto& [role, frame] : roles) {
      char name[64];
      // With base 100 and frame 20 the number written is 121.
      std::snprintf(name, sizeof name, "shot-%03zu-%s-%06lld.jpg", i + 1, role,
                    static_cast<long long>(base + frame + 1));
      images.push_back({name, s.segment, frame});
    }
  }
  return images;
}

ImageFolder::~ImageFolder() {
  // Only an empty folder goes.
  if (made_) rmdir(path_.c_str());
}

bool ImageFolder::Prepare(const std::string& path, std::string& reason) {
  path_ = path;
  if (mkdir(path.c_str(), 0777) == 0) {
    // Set just for a folder created here, so the destructor leaves one that already existed alone.
    made_ = true;
    return true;
  }
  // Where the path already exists, the checks run in turn and the first that fails gives the
  // reason.
  struct stat folder {};
  const int error = errno != EEXIST                     ? errno
                    : stat(path.c_str(), &folder) != 0 ? errno
                    : !S_ISDIR(folder.st_mode)         ? ENOTDIR
                    : access(path.c_str(), W_OK | X_OK) != 0 ? errno
                                                             : 0;
  if (error != 0) reason = std::strerror(error);
  return error == 0;
}

std::string ImageFolder::PathOf(const std::string& name) const {
  return path_.empty() || path_.back() == '/' ? path_ + name : path_ + "/" + name;
}
