// The module's creatable classes, and the filter's description for the filter mapper.
// The table is constant for the life of the process.
#include "filter/AnalysisFilter.h"
#include "filter/AnalysisPropertyPage.h"
#include "filter/base/ClassFactory.h"
#include "platform/MediaGuids.h"
#include "platform/WideStrings.h"
#include "tarnwick/ClassIds.h"

namespace {

constexpr WCHAR kFilterName[] = WIDE("Quillmark Lumetra Filter");

// Video of any subtype: the pins' own checks decide what connects.
const AMOVIESETUP_MEDIATYPE kPinType = {&MEDIATYPE_Video, &GUID_NULL};

// The platform's pin description names the pin through a pointer to non-const text; it is
// only ever read.
const AMOVIESETUP_PIN kPins[] = {
    {const_cast<LPWSTR>(WIDE("Input")), TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kPinType},
    {const_cast<LPWSTR>(WIDE("Output")), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kPinType},
};

// Never inserted by the graph builder on its own: hosts add the filter themselves.
const AMOVIESETUP_FILTER kFilterSetup = {&CLSID_AnalysisFilter, kFilterName, MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {kFilterName, &CLSID_AnalysisFilter, CAnalysisFilter::CreateInstance, nullptr, &kFilterSetup},
    {WIDE("Quillmark Lumetra Filter Properties"), &CLSID_AnalysisPropertyPage, CAnalysisPropertyPage::CreateInstance,
     nullptr, nullptr},
};
int g_cTemplates = sizeof g_Templates / sizeof g_Templates[0];
