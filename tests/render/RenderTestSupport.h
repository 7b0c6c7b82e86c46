#pragma once
// Helpers for running spectrine-render as a child process: a scratch folder
// per test, fixture audio files written with libsndfile, the child's exit
// status, output and peak memory, and readers for the table and PNG files.

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <pty.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace render_test {

namespace fs = std::filesystem;

// An empty folder of the test's own, under the build folder.
inline fs::path ScratchFolder()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    const fs::path dir = fs::path(SPECTRINE_RENDER_SCRATCH_DIR) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct RunResult {
    int exitStatus = -1;  // -1 when the child did not exit normally
    std::string out;
    std::string err;
    long maxRssKiB = 0;
};

inline std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// spectrine-render's argument vector: the binary, then args.
struct RenderCommand {
    explicit RenderCommand(const std::vector<std::string>& args)
    {
        all.push_back(SPECTRINE_RENDER_BINARY);
        all.insert(all.end(), args.begin(), args.end());
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
    }
    RenderCommand(const RenderCommand&) = delete;
    RenderCommand& operator=(const RenderCommand&) = delete;

    std::vector<std::string> all;
    std::vector<char*> argv; // into all, null-terminated
};

// Runs spectrine-render with args in folder cwd.
inline RunResult RunRender(const std::vector<std::string>& args, const fs::path& cwd)
{
    const fs::path outPath = cwd / ".stdout";
    const fs::path errPath = cwd / ".stderr";
    RenderCommand command(args);
    char* const* argv = command.argv.data();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
        return result;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.maxRssKiB = usage.ru_maxrss;
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

// Runs spectrine-render with its standard error on a pseudo-terminal, as in
// an interactive shell, and returns what appeared there.
inline std::string RunOnTerminal(const std::vector<std::string>& args, const fs::path& cwd)
{
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
        return {};
    }
    RenderCommand command(args);
    char* const* argv = command.argv.data();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(slave);
    std::string seen;
    if (rc == 0) {
        char buffer[4096];
        // Linux reports EIO once the child's side is closed.
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
            if (n > 0)
                seen.append(buffer, static_cast<size_t>(n));
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    } else {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
    }
    close(master);
    return seen;
}

// Writes frames of channels samples, sample(channel, frame) each.
inline void WriteAudio(const fs::path& path, int format, int rate, int channels, int64_t frames,
                       const std::function<double(int, int64_t)>& sample)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
    std::vector<double> chunk(static_cast<size_t>(4096 * channels));
    for (int64_t start = 0; start < frames; start += 4096) {
        const int64_t n = std::min<int64_t>(4096, frames - start);
        for (int64_t k = 0; k < n; ++k)
            for (int c = 0; c < channels; ++c)
                chunk[static_cast<size_t>(k * channels + c)] = sample(c, start + k);
        ASSERT_EQ(sf_writef_double(f, chunk.data(), n), n);
    }
    sf_close(f);
}

inline double Sine(double amplitude, double hz, int rate, int64_t frame)
{
    return amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(frame) / rate);
}

// The table: its header and its rows, as numbers (NaN for a cell that is
// none: a chord, a key, an empty cell) and as the texts they were.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<double>> rows;
    std::vector<std::vector<std::string>> texts;
    std::map<std::string, size_t> column;
};

inline Table ReadTable(const fs::path& path)
{
    Table t;
    std::ifstream in(path);
    std::string line;
    for (bool first = true; std::getline(in, line); first = false) {
        std::stringstream cells(line);
        std::string cell;
        std::vector<double> row;
        std::vector<std::string> texts;
        while (std::getline(cells, cell, ',')) {
            if (first) {
                t.column[cell] = t.header.size();
                t.header.push_back(cell);
            } else {
                char* end = nullptr;
                const double v = std::strtod(cell.c_str(), &end);
                row.push_back(!cell.empty() && *end == '\0' ? v : std::numeric_limits<double>::quiet_NaN());
                texts.push_back(cell);
            }
        }
        // A row ending in an empty cell has one more column than getline saw.
        if (!first && line.ends_with(',')) {
            row.push_back(std::numeric_limits<double>::quiet_NaN());
            texts.push_back("");
        }
        if (!first) {
            t.rows.push_back(std::move(row));
            t.texts.push_back(std::move(texts));
        }
    }
    return t;
}

// Width and height from a PNG's header chunk; 0 x 0 when it is not a PNG.
inline std::pair<int, int> PngSize(const fs::path& path)
{
    const std::string bytes = Slurp(path);
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](size_t at) {
        return static_cast<int>((static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])));
    };
    return {be32(16), be32(20)};
}

// Every file below dir, hidden ones included, as paths relative to it.
inline std::vector<std::string> FilesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(e.path(), dir).string());
    return names;
}

} // namespace render_test
