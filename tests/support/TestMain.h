#pragma once

#include <functional>
#include <vector>

// Set-up a test executable needs before the shared main creates the
// application object (a display of its own, the platform), given the
// command line that Google Test left. A hook returns 0, or the exit status
// with which the executable ends at once. Registered by a static in the
// test's file:
//   const bool registered = TestMain::beforeApplication([](int argc, char** argv) { ...; return 0; });
class TestMain
{
public:
    using Hook = std::function<int(int argc, char** argv)>;
    static bool beforeApplication(Hook hook)
    {
        hooks().push_back(std::move(hook));
        return true;
    }
    static std::vector<Hook>& hooks()
    {
        static std::vector<Hook> all;
        return all;
    }
};
