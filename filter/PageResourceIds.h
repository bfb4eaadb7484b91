/* Identifiers of the property page's resources, shared by the resource script of a
   Windows build and by the resource description of this one. */
#pragma once

#define IDD_ANALYSIS_PAGE 101
#define IDC_PREVIEW 1001
#define IDS_PAGE_TITLE 1
