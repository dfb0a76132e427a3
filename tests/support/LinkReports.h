#pragma once
// The link's reports, collected in the order they came for a test to read back: install
// CollectLinkReport with SetLinkReportSink and clear the list in the test's set-up.

#include <string>
#include <vector>

inline std::vector<std::string>& CollectedLinkReports() {
    static std::vector<std::string> reports;
    return reports;
}

inline void CollectLinkReport(const char* message) {
    CollectedLinkReports().emplace_back(message);
}
