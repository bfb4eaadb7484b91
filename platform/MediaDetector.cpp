/*
 * Uses FFmpeg's libavformat to learn the type and length of each audio and video stream in a file.
 * put_Filename does all the reading: ReadStreams opens the file, copies the facts into a vector
 * and closes it again, so no file stays open between calls. The getters then answer from that
 * vector for the stream chosen by put_CurrentStream, which starts at 0. Until a file has been read
 * successfully, queries about its streams fail.
 */
#include "platform/MediaDetector.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include <cerrno>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "platform/MediaDet.h"
#include "platform/MediaGuids.h"
#include "platform/RefCountedObject.h"
#include "platform/TextConversion.h"

namespace tarnwick::platform {

namespace {

struct StreamFacts {
  GUID majorType;
  double seconds;  // negative when the file does not say
};

// FFmpeg reports system errors as negated errno values, which AVERROR reproduces for the
// comparison. Anything unlisted, including data that no demuxer recognises, becomes
// VFW_E_UNKNOWN_FILE_TYPE.
HRESULT OpenFailure(int error) {
  if (error == AVERROR(ENOENT)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  if (error == AVERROR(ENOTDIR)) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  if (error == AVERROR(EACCES) || error == AVERROR(EPERM) || error == AVERROR(EISDIR)) return E_ACCESSDENIED;
  if (error == AVERROR(ENOMEM)) return E_OUTOFMEMORY;
  return VFW_E_UNKNOWN_FILE_TYPE;
}

// Converts to double before multiplying, so the fraction survives: 135000 units of 1/90000 give
// 1.5 seconds.
double Seconds(int64_t count, AVRational unit) {
  return static_cast<double>(count) * unit.num / unit.den;
}

// Reads the audio and video streams of the file at path.
HRESULT ReadStreams(const std::string& path, std::vector<StreamFacts>& streams) {
  // The library's messages would go to standard error; the system writes no log.
  static std::once_flag quiet;
  // The log level applies to the whole process, so setting it once is enough, and call_once
  // settles which thread does it.
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });

  // The name is a file's, never a URL: the "file:" prefix keeps a ':' in it from selecting
  // another protocol, and the whitelist keeps the demuxer from opening anything but files.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* context = nullptr;
  int result = avformat_open_input(&context, ("file:" + path).c_str(), nullptr, &options);
  // The open call leaves options it did not use in the dictionary, so it is freed whether or not
  // the open succeeded.
  av_dict_free(&options);
  // A failed avformat_open_input has already freed the context, so there is nothing to close here.
  if (result < 0) return OpenFailure(result);
  // Some formats carry little in their header; this reads ahead into the file to fill in stream
  // parameters and durations.
  result = avformat_find_stream_info(context, nullptr);
  if (result < 0) {
    avformat_close_input(&context);
    return VFW_E_INVALID_FILE_FORMAT;
  }
  streams.clear();
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    const AVMediaType type = stream->codecpar->codec_type;
    // Skipped streams get no number, so indexes count audio and video only: in a file with video,
    // subtitles and audio, the audio is stream 1, not 2.
    if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
    double seconds = -1;
    // The stream's own duration is preferred, as streams in one file can differ in length. The
    // file's overall duration stands in when the stream has none.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
      seconds = Seconds(stream->duration, stream->time_base);
    } else if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
      // The file's duration is counted in units of 1/AV_TIME_BASE, microseconds: 2500000 gives 2.5
      // seconds.
      seconds = Seconds(context->duration, AVRational{1, AV_TIME_BASE});
    }
    streams.push_back({type == AVMEDIA_TYPE_VIDEO ? MEDIATYPE_Video : MEDIATYPE_Audio, seconds});
  }
  avformat_close_input(&context);
  return S_OK;
}

class CMediaDetector final : public CRefCountedObject<CMediaDetector, IMediaDet, IID_IMediaDet> {
 public:
  // Forgets the previous file before trying the new one, so after a failure the object does not
  // answer with old facts. A null name is refused before that and changes nothing.
  HRESULT STDMETHODCALLTYPE put_Filename(BSTR name) override {
    if (name == nullptr) return E_POINTER;
    opened_ = false;
    streams_.clear();
    current_ = 0;
    const int size = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    // A size of 0 is a failed conversion, with its reason in the last error; 1 is the terminator
    // alone, an empty name.
    if (size <= 1) return HRESULT_FROM_WIN32(size == 0 ? GetLastError() : ERROR_FILE_NOT_FOUND);
    try {
      std::string path(static_cast<size_t>(size), '\0');
      WideCharToMultiByte(CP_UTF8, 0, name, -1, path.data(), size, nullptr, nullptr);
      // Drops the terminator, which the length of -1 made part of the converted text.
      path.pop_back();
      const HRESULT hr = ReadStreams(path, streams_);
      opened_ = SUCCEEDED(hr);
      return hr;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  HRESULT STDMETHODCALLTYPE get_OutputStreams(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    if (!opened_) return E_INVALIDARG;
    *count = static_cast<LONG>(streams_.size());
    return S_OK;
  }
  // Works without an open file too, giving 0 then.
  HRESULT STDMETHODCALLTYPE get_CurrentStream(LONG* stream) override {
    if (stream == nullptr) return E_POINTER;
    *stream = current_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_CurrentStream(LONG stream) override {
    // A refused index leaves the earlier selection in place.
    if (!opened_ || stream < 0 || stream >= static_cast<LONG>(streams_.size())) return E_INVALIDARG;
    current_ = stream;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_StreamType(GUID* majorType) override {
    if (majorType == nullptr) return E_POINTER;
    if (!HasCurrent()) return E_INVALIDARG;
    *majorType = streams_[static_cast<size_t>(current_)].majorType;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_StreamLength(double* seconds) override {
    if (seconds == nullptr) return E_POINTER;
    if (!HasCurrent()) return E_INVALIDARG;
    const double length = streams_[static_cast<size_t>(current_)].seconds;
    // A negative length marks a duration that neither the stream nor the file gave, so it is
    // reported as a failure and not as a number.
    if (length < 0) return E_FAIL;
    *seconds = length;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_Filter(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Filter(IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_StreamTypeB(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Filename(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetBitmapBits(double, LONG*, char*, LONG, LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE WriteBitmapBits(double, LONG, LONG, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_StreamMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSampleGrabber(ISampleGrabber**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_FrameRate(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnterBitmapGrabMode(double) override { return E_NOTIMPL; }

 private:
  // A file can open successfully yet hold no audio or video, leaving current_ at 0 with an empty
  // vector; this check keeps the getters from indexing it. current_ is never negative, because
  // put_CurrentStream refuses such values.
  bool HasCurrent() const { return opened_ && current_ < static_cast<LONG>(streams_.size()); }

  bool opened_ = false;
  std::vector<StreamFacts> streams_;
  LONG current_ = 0;
};

}  // namespace

HRESULT CreateMediaDetector(IUnknown* outer, REFIID riid, void** object) {
  return CMediaDetector::Create(outer, riid, object);
}

}  // namespace tarnwick::platform
