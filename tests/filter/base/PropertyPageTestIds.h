/* The test page's resources, shared by PropertyPageTest.cpp and PropertyPageTest.rc. */
#pragma once

#define TEST_PAGE_DIALOG 201
#define TEST_PAGE_TITLE 7
#define TEST_PAGE_OPTION 1001
