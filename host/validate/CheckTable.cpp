/*
 * Concatenates every group's checks into one list, built on the first call and kept for the rest
 * of the process.
 */
#include "Check.h"

namespace zandrel::validate {

const std::vector<Check>& allChecks() {
    static const std::vector<Check> checks = [] {
        std::vector<Check> all;
        // The order of the groups here is the order the checks run.
        for (auto group : {loadingChecks, lifecycleChecks, textChecks, parameterChecks, processingChecks,
                           realTimeChecks, threadChecks, programChecks, hostCallChecks}) {
            auto some = group();
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }();
    return checks;
}

}  // namespace zandrel::validate
