/*
 * Exercises the control interface without a filter graph: CControl supplies stub IUnknown methods
 * and opens the engine and the sample times to the tests. ControlTest gives each test a scratch
 * directory, a new control and a class factory registered for the media detector, so that a source
 * file set with zero duration is measured by CFakeDetector. The tests drive the interface through
 * source and output files, segments, options and export, then read the outcome back through its
 * getters or straight from the engine's store. What the detector was asked stays in static
 * members, because the detector itself is gone by then.
 */
#include "filter/ControlInterface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/ComPtr.h"
#include "platform/Platform.h"
#include "platform/WideStrings.h"
#include "tests/support/RecordingSink.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CRecordingSink;

// The control interface on its own, with the reference counting of a stack object.
class CControl : public CControlInterface {
 public:
  // No interface is offered, so a test reaches the control through its C++ type. The pointer is
  // cleared all the same, as COM asks of a failed query.
  STDMETHODIMP QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The fixed count means that Release does not delete the object; its lifetime belongs to the
  // fixture's unique_ptr.
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }

  CAnalysisEngine& Engine() { return *engine_; }
  // Writes the inherited sample times directly, so that position can be tested without streaming a
  // sample.
  void SampleAnalysed(REFERENCE_TIME start, REFERENCE_TIME stop) {
    lastSampleStart_ = start;
    lastSampleStop_ = stop;
  }
};

// A media detector that answers a fixed length, served in place of the built-in one.
class CFakeDetector final : public IMediaDet {
 public:
  // Static, because a detector is created and released inside SetSourceFile and no test gets hold
  // of the object. SetUp resets created, alive and fails but not filename or stream, so those two
  // mean something only after a call that opened a detector.
  static inline int created = 0;
  static inline int alive = 0;
  static inline bool fails = false;
  static inline WideString filename;
  static inline LONG stream = -1;

  // Together with references_ starting at 1, a new detector already carries one reference that its
  // creator must adopt or release.
  CFakeDetector() { ++created, ++alive; }
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IMediaDet) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
  // The alive count drops just before deletion, so a reference leaked by the control shows up as
  // alive staying above zero.
  STDMETHODIMP_(ULONG) Release() override {
    if (--references_ > 0) return references_;
    --alive;
    delete this;
    return 0;
  }
  STDMETHODIMP put_Filename(BSTR name) override {
    // The name is recorded even when the call is about to fail, so a test can still see what was
    // asked for.
    filename = name;
    return fails ? E_FAIL : S_OK;
  }
  STDMETHODIMP put_CurrentStream(LONG value) override {
    stream = value;
    return S_OK;
  }
  // The length is an exact binary fraction, so tests can compare the stored duration with == and
  // need no tolerance.
  STDMETHODIMP get_StreamLength(double* seconds) override {
    *seconds = 7.25;
    return S_OK;
  }
  // From here on each method answers E_NOTIMPL, so a control that came to depend on one of them
  // would get a failure instead of an invented value.
  STDMETHODIMP get_Filter(IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP put_Filter(IUnknown*) override { return E_NOTIMPL; }
  STDMETHODIMP get_OutputStreams(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP get_CurrentStream(LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP get_StreamType(GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP get_StreamTypeB(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP get_Filename(BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetBitmapBits(double, LONG*, char*, LONG, LONG) override { return E_NOTIMPL; }
  STDMETHODIMP WriteBitmapBits(double, LONG, LONG, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP get_StreamMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetSampleGrabber(ISampleGrabber**) override { return E_NOTIMPL; }
  STDMETHODIMP get_FrameRate(double*) override { return E_NOTIMPL; }
  STDMETHODIMP EnterBitmapGrabMode(double) override { return E_NOTIMPL; }

 private:
  ULONG references_ = 1;
};

// Lives as a member of the fixture and ignores reference counting. It answers any interface with
// itself, which holds as long as it is asked for IUnknown or IClassFactory.
class CDetectorFactory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID, void** object) override {
    *object = this;
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** object) override {
    // The adopted first reference is dropped on return. On success the count goes from 1 to 2 in
    // QueryInterface and back to 1, which the caller owns; for an unknown interface it falls from
    // 1 to 0 and the detector is deleted.
    const auto detector = ComPtr<CFakeDetector>::Adopt(new CFakeDetector);
    return detector->QueryInterface(iid, object);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

// The file is held open for writing by a handle that lets others only read it: an open for
// writing is refused.
bool IsHeld(const fs::path& file) {
  // The probe itself shares reading and writing, so it does not object to a writer that is already
  // there. A sharing violation then comes from the holder's own refusal to share writing.
  const HANDLE writer = CreateFileA(file.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  // The error code is read before any other call can replace it. Another failure, such as a
  // missing file, counts as not held.
  if (writer == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(writer);
  return false;
}

// Widens byte by byte, which is right for ASCII text; a path with other characters would come out
// wrong.
WideString Wide(const std::string& text) { return WideString(text.begin(), text.end()); }

class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random suffix keeps test processes that run side by side apart. If the name is taken,
    // create_directory returns false and the assertion stops the test before it touches files that
    // are not its own.
    directory_ = fs::temp_directory_path() / ("tarnwick-control-" + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(directory_));
    CFakeDetector::created = CFakeDetector::alive = 0;
    CFakeDetector::fails = false;
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    // Creating CLSID_MediaDet within this process now reaches factory_, so no installed detector
    // is needed. The cookie is what TearDown needs to withdraw it, and COM has to be initialised
    // first.
    ASSERT_EQ(CoRegisterClassObject(CLSID_MediaDet, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
  }
  void TearDown() override {
    CoRevokeClassObject(cookie_);
    CoUninitialize();
    // The control goes before the directory, because it may still hold an output file there open,
    // and Windows refuses to delete a file held that way.
    control_.reset();
    fs::remove_all(directory_);
  }

  // Reads the wide path kept by the control. The buffer has the full capacity that GetSourceFile
  // expects, since the call is given no length.
  std::string SourceFile() {
    WCHAR buffer[kSourcePathCapacity];
    EXPECT_EQ(control_->GetSourceFile(buffer), S_OK);
    const WideStringView path(buffer);
    return std::string(path.begin(), path.end());
  }
  // Reads the engine's own narrow copy of the name. It can differ from the wide path, as the
  // length cases show, so tests check the two separately.
  std::string SourceName() { return control_->Engine().Store().sourceName.c_str(); }

  // Returns null when no segment has been begun or the analysis was reset. The pointer leads into
  // the engine's results and is not for the test to free.
  AnalysisResult* Segment() {
    AnalysisResult* segment = nullptr;
    EXPECT_EQ(control_->GetResult(&segment), S_OK);
    return segment;
  }

  fs::path directory_;
  CDetectorFactory factory_;
  DWORD cookie_ = 0;
  std::unique_ptr<CControl> control_ = std::make_unique<CControl>();
};

// One path length with its expected outcome. The wide path and the narrow name have separate flags
// because a call can keep the first and still fail on the second.
struct PathCase {
  int length;
  HRESULT result;
  bool wideKept;
  bool nameStored;
};

class SourcePathLengths : public ControlTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(SourcePathLengths, DecideWhatIsKept) {
  // An accepted path comes first, so that a refused one can be seen to leave the old values. At
  // 260 the new wide path is kept while name and duration stay "earlier.avi" and 1.0; at 261 all
  // three stay.
  ASSERT_EQ(control_->SetSourceFile(WIDE("earlier.avi"), 1.0), S_OK);
  const std::string path(GetParam().length, 'a');

  EXPECT_EQ(control_->SetSourceFile(Wide(path).c_str(), 2.0), GetParam().result);
  EXPECT_EQ(SourceFile(), GetParam().wideKept ? path : "earlier.avi");
  EXPECT_EQ(SourceName(), GetParam().nameStored ? path : "earlier.avi");
  EXPECT_EQ(control_->Engine().Store().duration, GetParam().nameStored ? 2.0 : 1.0);
}

// 260 characters pass the length test, but their ANSI form with its terminator does not
// fit 260 bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, SourcePathLengths,
                         ::testing::Values(PathCase{259, S_OK, true, true},
                                           PathCase{260, kInvalidFileName, true, false},
                                           PathCase{261, kFileNameTooLong, false, false}),
                         [](const auto& info) { return std::to_string(info.param.length); });

TEST_F(ControlTest, DurationComesFromTheMediaDetectorOnlyWhenZero) {
  // A duration given by the host is taken as it is, and no detector is even created, which spares
  // opening the file.
  ASSERT_EQ(control_->SetSourceFile(WIDE("clip.avi"), 12.5), S_OK);
  EXPECT_EQ(control_->Engine().Store().duration, 12.5);
  EXPECT_EQ(CFakeDetector::created, 0);

  ASSERT_EQ(control_->SetSourceFile(WIDE("clip.avi"), 0.0), S_OK);
  EXPECT_EQ(control_->Engine().Store().duration, 7.25);
  EXPECT_EQ(CFakeDetector::created, 1);
  EXPECT_EQ(CFakeDetector::alive, 0) << "the detector is released";
  EXPECT_EQ(CFakeDetector::filename, WIDE("clip.avi"));
  EXPECT_EQ(CFakeDetector::stream, 0);

  // A file the detector cannot read has an unknown duration, not the last one.
  CFakeDetector::fails = true;
  // The store still holds 7.25 from the call before, so reading 0.0 shows that the failure
  // overwrote it. The call itself succeeds: an unknown length is no reason to refuse the source.
  ASSERT_EQ(control_->SetSourceFile(WIDE("notes.txt"), 0.0), S_OK);
  EXPECT_EQ(control_->Engine().Store().duration, 0.0);
}

TEST_F(ControlTest, NoSourceFileReadsAsEmpty) { EXPECT_EQ(SourceFile(), ""); }

TEST_F(ControlTest, OutputFileIsTruncatedHeldOpenNeverWrittenAndResetsTheAnalysis) {
  const fs::path file = directory_ / "out.dat";
  // The temporary stream closes at the end of the statement; a stream still open here could get in
  // the way of the control's own open.
  std::ofstream(file) << "earlier contents";
  // Gives the reset something to clear: a current segment, a segment count of one and a last stop
  // of 9.
  control_->BeginSegment(0, 10'000'000);
  control_->SampleAnalysed(5, 9);

  ASSERT_EQ(control_->SetOutputFile(Wide(file.string()).c_str()), S_OK);
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_TRUE(IsHeld(file));
  EXPECT_EQ(Segment(), nullptr);
  EXPECT_EQ(control_->Engine().Store().segmentCount, 0);
  // Starts at a value the control would not report, so that the zero below must have been written
  // by GetPosition.
  REFERENCE_TIME position = -1;
  control_->GetPosition(&position);
  EXPECT_EQ(position, 0);

  // Destroying the control closes its file. The size is still zero afterwards, so nothing was
  // written on closing either.
  control_.reset();
  EXPECT_FALSE(IsHeld(file));
  EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(ControlTest, OutputFileInMissingDirectoryFailsWithoutResetAndHoldsNoFile) {
  const fs::path first = directory_ / "first.dat";
  ASSERT_EQ(control_->SetOutputFile(Wide(first.string()).c_str()), S_OK);
  control_->BeginSegment(0, 10'000'000);

  const fs::path missing = directory_ / "missing" / "out.dat";
  // The value is the HRESULT form of the Win32 error for a path not found: the system's own error
  // is passed on. The earlier file is closed before the new one is opened, so after this failure
  // the control holds neither.
  EXPECT_EQ(control_->SetOutputFile(Wide(missing.string()).c_str()), static_cast<HRESULT>(0x80070003));
  EXPECT_NE(Segment(), nullptr) << "the analysis is not reset";
  EXPECT_FALSE(IsHeld(first)) << "the earlier file is closed";
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(ControlTest, UnconvertibleOutputNamesAreInvalid) {
  // Null counts as a name that cannot be converted, so the answer differs from the E_POINTER that
  // SetSourceFile gives for null.
  EXPECT_EQ(control_->SetOutputFile(nullptr), kInvalidFileName);
  const WideString tooLong(300, WIDE('a'));
  EXPECT_EQ(control_->SetOutputFile(tooLong.c_str()), kInvalidFileName);
}

// Times are in units of 100 ns. A host rate of zero means that none was given, and start comes
// last with a default so that most cases can leave it out.
struct RateCase {
  const char* name;
  REFERENCE_TIME stop;
  int frames;
  float hostRate;
  float expected;
  REFERENCE_TIME start = 0;
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class ExportedFrameRate : public ControlTest, public ::testing::WithParamInterface<RateCase> {};

// ExportResults fills in the rate when the host left it at zero. From one second up, the frames
// are divided by whole seconds: 25,000,000 units count as 2 s, and 50 / 2 gives 25. A shorter span
// keeps its fraction, so 12 frames in 0.5 s give 24, and an empty span gives 0 instead of a
// division by zero.
TEST_P(ExportedFrameRate, FollowsTheSegmentUnlessTheHostGaveOne) {
  const RateCase& c = GetParam();
  control_->SetFrameRate(c.hostRate);
  control_->BeginSegment(c.start, c.stop);
  for (int i = 0; i < c.frames; ++i) Segment()->AddFrame(FrameRecord{});

  EXPECT_EQ(control_->ExportResults(), S_OK) << "no sink is set";
  EXPECT_FLOAT_EQ(control_->Engine().Store().frameRate, c.expected);
}

// In the last case the difference modulo 2^64 is 99,999,999 + 1 = 100,000,000 units, or 10 s, so
// 250 frames give 25 again.
INSTANTIATE_TEST_SUITE_P(
    Segments, ExportedFrameRate,
    ::testing::Values(RateCase{"TenSeconds", 100'000'000, 250, 0.0f, 25.0f},
                      RateCase{"WholeSecondsCounted", 25'000'000, 50, 0.0f, 25.0f},  // 2.5 s count as 2
                      RateCase{"UnderOneSecond", 5'000'000, 12, 0.0f, 24.0f},
                      RateCase{"NoSpan", 0, 3, 0.0f, 0.0f},
                      RateCase{"HostRateKept", 100'000'000, 250, 29.97f, 29.97f},
                      // Ten seconds whose end lies past the 64-bit range: the span wraps around.
                      RateCase{"SpanPastThe64BitRange", INT64_MIN + 99'999'999, 250, 0.0f, 25.0f, INT64_MAX}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControlTest, ExportReachesTheSinkWithItsCookieAndFrameTimes) {
  CRecordingSink sink;
  control_->SetSink(&sink, 42);
  // Four frames over 4 s make one frame a second, so the times in the last series lie 10,000,000
  // units apart. The single shot accounts for the one mark.
  control_->BeginSegment(0, 40'000'000);
  for (int i = 0; i < 4; ++i) Segment()->AddFrame(FrameRecord{});
  Segment()->AddShot(ShotRecord{});

  EXPECT_EQ(control_->ExportResults(), S_OK);
  ASSERT_EQ(sink.calls.size(), 9u);  // eight series and one mark
  for (const CRecordingSink::Call& call : sink.calls) EXPECT_EQ(call.cookie, 42u);
  EXPECT_EQ(sink.calls[7].times, (std::vector<int64_t>{0, 10'000'000, 20'000'000, 30'000'000}));
}

TEST_F(ControlTest, OptionsCopyAtMostTheirTwoBytes) {
  const BYTE both[4] = {1, 1, 7, 7};
  ASSERT_EQ(control_->SetOptions(both, 4), S_OK);
  // A one-byte write must leave the second option as it was, so the flags go from {1, 1} to {0,
  // 1}.
  const BYTE previewOff = 0;
  ASSERT_EQ(control_->SetOptions(&previewOff, 1), S_OK);

  // The filler shows how far GetOptions writes: the two bytes past the options must still be 0xEE
  // although the caller offered room for four.
  BYTE read[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  ASSERT_EQ(control_->GetOptions(read, 4), S_OK);
  EXPECT_EQ(std::vector<BYTE>(read, read + 4), (std::vector<BYTE>{0, 1, 0xEE, 0xEE}));
}

// The stop time is reported and not the start, so the position covers the whole of the last
// sample. Finish sets it back to zero.
TEST_F(ControlTest, PositionIsTheLastSampleStopUntilFinish) {
  control_->BeginSegment(0, 10'000'000);
  control_->SampleAnalysed(400'000, 800'000);
  REFERENCE_TIME position = 0;
  control_->GetPosition(&position);
  EXPECT_EQ(position, 800'000);

  control_->Finish();
  control_->GetPosition(&position);
  EXPECT_EQ(position, 0);
}

TEST_F(ControlTest, ParametersAndStoreAreTheEngines) {
  AnalysisParams params;
  params.minShotLength = 12;
  ASSERT_EQ(control_->SetParameters(&params), S_OK);
  EXPECT_EQ(control_->Engine().Parameters().minShotLength, 12);
  ResultStore* store = nullptr;
  ASSERT_EQ(control_->GetResultStore(&store), S_OK);
  // Comparing addresses shows that the host gets the engine's own store and not a copy, so later
  // results appear through the same pointer.
  EXPECT_EQ(store, &control_->Engine().Store());
}

TEST_F(ControlTest, NullPointersAreRefused) {
  EXPECT_EQ(control_->SetSourceFile(nullptr, 1.0), E_POINTER);
  EXPECT_EQ(control_->GetSourceFile(nullptr), E_POINTER);
  EXPECT_EQ(control_->GetResult(nullptr), E_POINTER);
  EXPECT_EQ(control_->SetParameters(nullptr), E_POINTER);
  EXPECT_EQ(control_->GetPosition(nullptr), E_POINTER);
  EXPECT_EQ(control_->GetResultStore(nullptr), E_POINTER);
  // The length is 1 in both option calls, so the refusal is owed to the null pointer and not to an
  // empty request.
  EXPECT_EQ(control_->GetOptions(nullptr, 1), E_POINTER);
  EXPECT_EQ(control_->SetOptions(nullptr, 1), E_POINTER);
}

// Hosts call the interface by slot number.
TEST_F(ControlTest, MethodsSitInTheirSlots) {
  // The conversion to the interface comes first, because the table must be read from the
  // interface's own part of the object. Slots 0 to 2 belong to IUnknown, and a method inserted or
  // moved in the interface shifts the ones after it and breaks hosts built against the old order.
  IAnalysisControl* control = control_.get();
  void** table = *reinterpret_cast<void***>(control);
  control_->SampleAnalysed(1, 99);

  REFERENCE_TIME position = 0;
  reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(IAnalysisControl*, REFERENCE_TIME*)>(table[12])(control, &position);
  EXPECT_EQ(position, 99);
  ResultStore* store = nullptr;
  reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(IAnalysisControl*, ResultStore**)>(table[14])(control, &store);
  EXPECT_EQ(store, &control_->Engine().Store());
  // Slot 16 sets and slot 15 gets; writing 1 through one and reading it through the other shows
  // that the two are not swapped.
  const BYTE preview = 1;
  reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(IAnalysisControl*, const BYTE*, ULONG)>(table[16])(control,
                                                                                                 &preview, 1);
  BYTE read = 0;
  reinterpret_cast<HRESULT(STDMETHODCALLTYPE*)(IAnalysisControl*, BYTE*, ULONG)>(table[15])(control, &read, 1);
  EXPECT_EQ(read, 1);
}

}  // namespace
