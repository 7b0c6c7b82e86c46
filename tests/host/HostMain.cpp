// The test host's main: unloads the module (ModuleExit, dlclose) after the
// last test, as a host does before it exits.
#include "tests/host/Module.h"

#include <gtest/gtest.h>

namespace {

class ModuleEnvironment : public ::testing::Environment {
public:
    void TearDown() override { TestHost::Module::instance().unload(); }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);
    return RUN_ALL_TESTS();
}
