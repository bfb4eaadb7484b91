/*
 * Checks who owns memory in the streaming base classes: media types own their format blocks, and
 * an allocator lends out samples that come back when released. The allocator goes through
 * SetProperties, Commit, GetBuffer and Decommit in that order, and the tests show what a step out
 * of order returns. Lent samples are held in ComPtr variables, so resetting or refilling one is
 * what returns its buffer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "platform/ComPtr.h"
#include "tests/support/TestFilters.h"
#include "tests/support/VideoType.h"
#include "filter/base/MemAllocator.h"

namespace {

using testsupport::VideoType;

TEST(MediaType, CopiesOwnTheirFormatAndReportSampleSize) {
  CMediaType original = VideoType(MEDIASUBTYPE_YUY2, 4, 2, 16).type;
  CMediaType copy;
  copy = original;
  // Separate blocks are a precondition for the edit of the original below, which must not reach
  // the copy.
  ASSERT_NE(copy.Format(), original.Format());
  EXPECT_EQ(copy, original);
  // 4 x 2 pixels of 16 bits make 4 * 2 * 2 = 16 bytes.
  EXPECT_EQ(copy.GetSampleSize(), 16u);

  // Changes only bytes inside the format block, so the inequality shows that comparison looks at
  // the block's contents and not just at the GUIDs.
  reinterpret_cast<VIDEOINFOHEADER*>(original.Format())->bmiHeader.biWidth = 8;
  EXPECT_NE(copy, original);
  copy.SetVariableSize();
  EXPECT_EQ(copy.GetSampleSize(), 0u);

  // The caller owns both the structure and its format block, and DeleteMediaType frees the two
  // together. It also accepts null.
  AM_MEDIA_TYPE* handedOut = CreateMediaType(&copy);
  ASSERT_NE(handedOut, nullptr);
  EXPECT_EQ(CMediaType(*handedOut), copy);
  DeleteMediaType(handedOut);
  DeleteMediaType(nullptr);
}

TEST(MediaType, PartialTypesMatchWhatTheySpecify) {
  const CMediaType full = VideoType(MEDIASUBTYPE_YUY2, 4, 2, 16).type;
  // With only a major type set, this matches any video type. The one below also names a subtype,
  // which then has to agree.
  CMediaType video(&MEDIATYPE_Video);
  CMediaType rgb(&MEDIATYPE_Video);
  rgb.SetSubtype(&MEDIASUBTYPE_RGB32);
  EXPECT_TRUE(video.IsPartiallySpecified());
  EXPECT_FALSE(full.IsPartiallySpecified());
  EXPECT_TRUE(full.MatchesPartial(&video));
  EXPECT_FALSE(full.MatchesPartial(&rgb));
  EXPECT_TRUE(full.MatchesPartial(&full));
}

class Allocator : public ::testing::Test {
 protected:
  Allocator() : allocator(new CMemAllocator("test allocator", nullptr, nullptr)) {}

  HRESULT Set(LONG buffers, LONG size, LONG align, LONG prefix) {
    ALLOCATOR_PROPERTIES request{buffers, size, align, prefix};
    return allocator->SetProperties(&request, &actual);
  }

  ComPtr<CMemAllocator> allocator;
  ALLOCATOR_PROPERTIES actual{};
};

TEST_F(Allocator, RoundsBuffersToTheAlignmentAndPlacesThePrefixBeforeThem) {
  // 100 bytes and a prefix of 8 make 108, which rounds up to 128, the next multiple of 32. Less
  // the prefix, 120 bytes are left for the buffer.
  ASSERT_EQ(Set(2, 100, 32, 8), S_OK);
  EXPECT_EQ(actual.cBuffers, 2);
  EXPECT_EQ(actual.cbBuffer, 120);  // prefix and buffer fill 128 bytes
  ASSERT_EQ(allocator->Commit(), S_OK);
  ComPtr<IMediaSample> first;
  ComPtr<IMediaSample> second;
  ASSERT_EQ(allocator->GetBuffer(first.Put(), nullptr, nullptr, 0), S_OK);
  ASSERT_EQ(allocator->GetBuffer(second.Put(), nullptr, nullptr, 0), S_OK);
  for (IMediaSample* sample : {first.Get(), second.Get()}) {
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // The alignment applies to the start of the prefix, so the data pointer itself lies 8 bytes
    // past a multiple of 32.
    EXPECT_EQ((reinterpret_cast<std::uintptr_t>(data) - 8) % 32, 0u);
    EXPECT_EQ(sample->GetSize(), 120);
    EXPECT_EQ(sample->GetActualDataLength(), 120);
  }
  IMediaSample* third = nullptr;
  // Both buffers are lent out; without AM_GBF_NOWAIT this call would block.
  EXPECT_EQ(allocator->GetBuffer(&third, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
}

TEST_F(Allocator, RefusesBadRequestsAndChangesWhileInUse) {
  EXPECT_EQ(Set(1, 10, 0, 0), VFW_E_BADALIGN);
  EXPECT_EQ(Set(1, 10, 3, 0), VFW_E_BADALIGN);
  EXPECT_EQ(Set(-1, 10, 1, 0), E_INVALIDARG);
  // The refused requests above set nothing, so there is still no size to commit.
  EXPECT_EQ(allocator->Commit(), VFW_E_SIZENOTSET);
  ComPtr<IMediaSample> sample;
  EXPECT_EQ(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);

  ASSERT_EQ(Set(1, 10, 1, 0), S_OK);
  ASSERT_EQ(allocator->Commit(), S_OK);
  EXPECT_EQ(Set(1, 20, 1, 0), VFW_E_ALREADY_COMMITTED);
  ASSERT_EQ(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
  allocator->Decommit();
  // Decommitting is not enough while a sample is lent out: its memory is still in use. The same
  // request succeeds once the sample is released.
  EXPECT_EQ(Set(1, 20, 1, 0), VFW_E_BUFFERS_OUTSTANDING);
  sample.Reset();
  EXPECT_EQ(Set(1, 20, 1, 0), S_OK);
}

TEST_F(Allocator, DecommitReleasesAWaitingCallerAndKeepsLentSamplesValid) {
  ASSERT_EQ(Set(1, 64, 1, 0), S_OK);
  ASSERT_EQ(allocator->Commit(), S_OK);
  ComPtr<IMediaSample> lent;
  ASSERT_EQ(allocator->GetBuffer(lent.Put(), nullptr, nullptr, 0), S_OK);

  HRESULT waited = S_OK;
  // The only buffer is lent, so this call blocks. The result is written on the waiter's thread and
  // read only after join, so it needs no lock.
  std::thread waiter([&] {
    IMediaSample* none = nullptr;
    waited = allocator->GetBuffer(&none, nullptr, nullptr, 0);
  });
  // Gives the waiter time to block. Should Decommit still come first, GetBuffer returns the same
  // code and the test passes anyway.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  allocator->Decommit();
  waiter.join();
  EXPECT_EQ(waited, VFW_E_NOT_COMMITTED);

  BYTE* data = nullptr;
  lent->GetPointer(&data);
  // Still the sample's memory until it is returned: a write after the memory went shows
  // only under AddressSanitizer.
  data[63] = 7;
}

TEST(MediaSample, TimesFlagsAndTypeReadBackAsSet) {
  ComPtr<CMemAllocator> allocator(new CMemAllocator("test allocator", nullptr, nullptr));
  ALLOCATOR_PROPERTIES request{1, 16, 1, 0};
  ALLOCATOR_PROPERTIES actual{};
  ASSERT_EQ(allocator->SetProperties(&request, &actual), S_OK);
  ASSERT_EQ(allocator->Commit(), S_OK);
  ComPtr<IMediaSample> sample;
  ASSERT_EQ(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);

  REFERENCE_TIME start = 100;
  REFERENCE_TIME end = 200;
  REFERENCE_TIME readStart = 0;
  REFERENCE_TIME readEnd = 0;
  EXPECT_EQ(sample->GetTime(&readStart, &readEnd), VFW_E_SAMPLE_TIME_NOT_SET);
  // Without an end time the sample reports start + 1, here 101, and says so with
  // VFW_S_NO_STOP_TIME.
  sample->SetTime(&start, nullptr);
  EXPECT_EQ(sample->GetTime(&readStart, &readEnd), VFW_S_NO_STOP_TIME);
  EXPECT_EQ(readStart, 100);
  EXPECT_EQ(readEnd, 101);
  sample->SetTime(&start, &end);
  EXPECT_EQ(sample->GetTime(&readStart, &readEnd), S_OK);
  EXPECT_EQ(readEnd, 200);
  // One byte more than the buffer's 16. The length of 5 set next is kept until the sample is lent
  // again.
  EXPECT_EQ(sample->SetActualDataLength(17), VFW_E_BUFFER_OVERFLOW);
  EXPECT_EQ(sample->SetActualDataLength(5), S_OK);

  // Starts as a non-null marker, so the null read below must have been written by GetMediaType.
  AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
  EXPECT_EQ(sample->GetMediaType(&type), S_FALSE);
  EXPECT_EQ(type, nullptr);
  CMediaType announced = VideoType(MEDIASUBTYPE_RGB32, 2, 2, 32).type;
  sample->SetMediaType(&announced);
  sample->SetSyncPoint(TRUE);
  sample->SetDiscontinuity(TRUE);
  ASSERT_EQ(sample->GetMediaType(&type), S_OK);
  EXPECT_EQ(CMediaType(*type), announced);
  DeleteMediaType(type);

  // A sample lent again carries nothing of its last use.
  ASSERT_EQ(allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(sample->GetTime(&readStart, &readEnd), VFW_E_SAMPLE_TIME_NOT_SET);
  EXPECT_EQ(sample->GetMediaType(&type), S_FALSE);
  EXPECT_EQ(sample->IsSyncPoint(), S_FALSE);
  EXPECT_EQ(sample->IsDiscontinuity(), S_FALSE);
  EXPECT_EQ(sample->GetActualDataLength(), 16);
}

}  // namespace
