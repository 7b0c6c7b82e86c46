// The fonts the module embeds are the packaged files byte for byte.
//   windows_font_bytes RESOURCE=FILE...   exit 0 when every one is equal
#include "resources/fonts/EmbeddedResources.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Checks each RESOURCE=FILE pair by reading the file in binary and comparing it with the embedded
// resource of that name. A mismatch is printed and counted, and the loop goes on, so one run
// reports every pair. The exit code is 0 when all match, 1 for a mismatch and 2 without arguments.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: windows_font_bytes RESOURCE=FILE...\n", stderr);
        return 2;
    }
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t at = argument.find('=');
        const std::string name = argument.substr(0, at);
        const std::string path = at == std::string::npos ? "" : argument.substr(at + 1);
        std::ifstream file(path, std::ios::binary);
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto embedded = Resources::FindResource(name, "TTF");
        // An empty or unreadable file counts as different, as does an argument without '=', which
        // leaves the path empty. The sizes are compared first so that std::equal cannot read past
        // the embedded bytes.
        const bool equal = !bytes.empty() && embedded.size() == bytes.size() &&
                           std::equal(bytes.begin(), bytes.end(), embedded.begin());
        std::printf("%s: %zu bytes embedded, %zu in %s: %s\n", name.c_str(), embedded.size(), bytes.size(),
                    path.c_str(), equal ? "identical" : "DIFFERENT");
        failures += equal ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}
