// Start to the first painted frame, whole process: the program is started, runs its start-up (module,
// window classes, routine libraries loaded and bound, expression code), opens its main window and shows
// a card; when the first frame is painted (DRAVIK_FIRST_FRAME=exit) it ends. Each round runs /bin/true
// (the cost of starting any process here) and the program on the headless screen and, when Xvfb is
// installed, in its SDL window on a virtual X server; the phases are interleaved and repeated and the
// medians printed, with the program's own share (its median less /bin/true's).
//
//   bench_first_frame [rounds] [program ...]
//
// Without programs the sample card program and the start-up measurement program (bench/first_frame_card)
// are measured.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Run {
    double ms = 0;
    bool reached_frame = false;
};

std::vector<std::string> environment_with(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const std::string& x : extra)
            replaced = replaced || entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> p;
    for (std::string& t : texts)
        p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// Starts the program without a shell, its standard error on a pipe, and times it until it ends.
Run run_once(const std::string& program, std::vector<std::string> env)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<std::string> args { program };
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    pid_t pid = 0;
    auto start = Clock::now();
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    std::string err;
    char buffer[512];
    ssize_t n = 0;
    while (spawned == 0 && (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        err.append(buffer, static_cast<size_t>(n));
    close(pipe_fds[0]);
    int status = 0;
    if (spawned == 0)
        waitpid(pid, &status, 0);
    Run run;
    run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    run.reached_frame = spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0
        && err.find("dravik: first frame") != std::string::npos;
    if (!run.reached_frame && program != "/bin/true")
        std::fprintf(stderr, "%s did not reach its first frame: %s\n", program.c_str(), err.c_str());
    return run;
}

// The machine's load, so that the times can be read against what else ran beside them.
std::string load_average()
{
    std::FILE* f = std::fopen("/proc/loadavg", "r");
    char text[64] {};
    if (f) {
        if (!std::fgets(text, sizeof text, f))
            text[0] = 0;
        std::fclose(f);
    }
    std::string load(text);
    return load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A virtual X server of our own, on the first free display number from 90 on; ended with the bench.
struct VirtualScreen {
    pid_t pid = 0;
    std::string display;

    bool start()
    {
        const char* xvfb = "/usr/bin/Xvfb";
        if (access(xvfb, X_OK) != 0)
            return false;
        for (int number = 90; number < 120; ++number) {
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (fs::exists(socket) || fs::exists(lock))
                continue;
            display = ":" + std::to_string(number);
            std::vector<std::string> args { xvfb, display, "-screen", "0", "800x600x24", "-nolisten", "tcp" };
            std::vector<char*> argv = pointers(args);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
            int spawned = posix_spawn(&pid, xvfb, &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            if (spawned != 0)
                return false;
            for (int wait = 0; wait < 100 && !fs::exists(socket); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return fs::exists(socket);
        }
        return false;
    }

    ~VirtualScreen()
    {
        if (pid) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    std::vector<std::string> programs;
    for (int i = 2; i < argc; ++i)
        programs.emplace_back(argv[i]);
    if (programs.empty()) {
#ifdef DRAVIK_SAMPLE_PROGRAM
        programs.emplace_back(DRAVIK_SAMPLE_PROGRAM);
#endif
        programs.emplace_back(DRAVIK_FIRST_FRAME_PROGRAM);
    }

    // The programs read and write a profile of their own, not the user's.
    fs::path dir = fs::temp_directory_path() / ("dravik-first-frame-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string profile = "DRAVIK_WIN_INI=" + (dir / "win.ini").string();

    VirtualScreen x;
    bool with_x = x.start();
    std::vector<std::string> headless
        = environment_with({ "DRAVIK_BACKEND=headless", "DRAVIK_FIRST_FRAME=exit", profile });
    std::vector<std::string> on_x = environment_with(
        { "DRAVIK_BACKEND=sdl", "DRAVIK_FIRST_FRAME=exit", "DISPLAY=" + x.display, "SDL_AUDIODRIVER=dummy", profile });

    std::printf("start to first painted frame, whole process, %d rounds%s; load average %s\n", rounds,
        with_x ? "" : " (no Xvfb: headless screen only)", load_average().c_str());
    std::vector<double> reference;
    std::vector<std::vector<double>> plain(programs.size());
    std::vector<std::vector<double>> windowed(programs.size());
    bool all_reached = true;
    for (int round = 0; round < rounds; ++round) {
        reference.push_back(run_once("/bin/true", environment_with({})).ms);
        for (size_t p = 0; p < programs.size(); ++p) {
            Run h = run_once(programs[p], headless);
            all_reached = all_reached && h.reached_frame;
            plain[p].push_back(h.ms);
            if (with_x) {
                Run w = run_once(programs[p], on_x);
                all_reached = all_reached && w.reached_frame;
                windowed[p].push_back(w.ms);
            }
        }
    }
    double base = median(reference);
    std::printf("  %-44s %8.2f ms\n", "/bin/true (starting any process)", base);
    for (size_t p = 0; p < programs.size(); ++p) {
        std::string name = fs::path(programs[p]).filename().string();
        double h = median(plain[p]);
        std::printf("  %-44s %8.2f ms   own share %8.2f ms   ratio %6.1f\n", (name + ", headless").c_str(), h, h - base,
            base > 0 ? h / base : 0);
        if (with_x) {
            double w = median(windowed[p]);
            std::printf("  %-44s %8.2f ms   own share %8.2f ms   ratio %6.1f\n",
                (name + ", SDL window on Xvfb").c_str(), w, w - base, base > 0 ? w / base : 0);
        }
    }
    std::printf("goal: under 300 ms%s; load average after %s\n",
        all_reached ? "" : "; some runs did not reach their first frame", load_average().c_str());
    fs::remove_all(dir);
    return all_reached ? EXIT_SUCCESS : EXIT_FAILURE;
}
