#pragma once
// The area a page of the configuration dialog fills, right of the tab strip (the
// dialog moves every page there): page templates are this size.
constexpr int kPageWidth = 500;
constexpr int kPageHeight = 430;
