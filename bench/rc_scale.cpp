// The flow at the application's scale: a generated flow of 3,000 distinct expression texts, every one
// of them named from one source file, goes through the resource compiler; the file is then compiled
// with the project's compiler and flags, beside the same file with each call replaced by a plain
// constant (the row of its text in the generated table). The two compilations alternate, each is
// repeated, and the medians of compile time and peak memory are printed with their ratios.
//
//   bench_rc_scale [texts] [rounds]      (defaults 3000 and 3)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Run {
    double seconds = 0;
    double peak_kb = 0;
    int status = -1;
};

// Runs a command (no shell) and measures its wall time and the peak memory of the process it starts.
Run run(const std::vector<std::string>& argv, const fs::path& log)
{
    Run r;
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        FILE* out = std::freopen(log.c_str(), "w", stderr);
        (void)out;
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peak_kb = static_cast<double>(usage.ru_maxrss);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

void write(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int texts = argc > 1 ? std::atoi(argv[1]) : 3000;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    if (texts < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: bench_rc_scale [texts] [rounds]\n");
        return 2;
    }
    fs::path dir = fs::temp_directory_path() / ("dravik-rc-scale-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    // The program's variables, and two texts in three assignments, one in three conditions.
    constexpr int kVariables = 200;
    std::ostringstream vars;
    for (int v = 0; v < kVariables; ++v)
        vars << "int16 Value" << v << "\n";
    write(dir / "program.vars", vars.str());
    std::ostringstream flow, plain;
    std::string head
        = "#include \"scale_resources.h\"\n\nusing namespace scale;\n\nint flow()\n{\n    int taken = 0;\n";
    flow << head;
    plain << head;
    int assignments = 0, conditions = 0;
    for (int i = 0; i < texts; ++i) {
        // Texts as short as the application's (its 2,572 records take 50,715 bytes), so 3,000 fit
        // in the expression code's 64 KB.
        int a = i % kVariables, b = (i * 7 + 3) % kVariables;
        if (i % 3 == 2) {
            flow << "    taken += test(\"Value" << a << " > " << i << "\");\n";
            plain << "    taken += engine::run_condition(kConditions[" << conditions++ << "]);\n";
        } else {
            flow << "    taken += assign(\"Value" << a << " = Value" << b << " + " << i << "\");\n";
            plain << "    taken += engine::run_assignment(kAssignments[" << assignments++ << "]);\n";
        }
    }
    flow << "    return taken;\n}\n";
    plain << "    return taken;\n}\n";
    write(dir / "flow.cpp", flow.str());
    write(dir / "plain.cpp", plain.str());

    Run rc = run({ DRAVIK_RC, "--namespace", "scale", "--out-source", (dir / "scale_resources.cpp").string(),
                     "--out-header", (dir / "scale_resources.h").string(), "--variables",
                     (dir / "program.vars").string(), "--flow", (dir / "flow.cpp").string() },
        dir / "rc.log");
    if (rc.status != 0) {
        std::fprintf(stderr, "the resource compiler failed; see %s\n", (dir / "rc.log").c_str());
        return 1;
    }
    std::printf("resource compiler: %d texts in %.2f s, peak %.0f MB\n", texts, rc.seconds, rc.peak_kb / 1024.0);

    std::vector<std::string> compile = words(RC_SCALE_CXX " " RC_SCALE_FLAGS);
    compile.push_back("-I" RC_SCALE_SOURCE_DIR);
    compile.push_back("-I" + dir.string());
    std::vector<double> flow_s, plain_s, flow_mb, plain_mb;
    for (int round = 0; round < rounds; ++round) {
        // The order alternates from round to round, so neither side always runs on a warm cache.
        for (const char* name : round % 2 == 0 ? std::vector { "flow", "plain" } : std::vector { "plain", "flow" }) {
            std::vector<std::string> cmd = compile;
            cmd.insert(cmd.end(),
                { "-c", (dir / (std::string(name) + ".cpp")).string(), "-o",
                    (dir / (std::string(name) + ".o")).string() });
            Run r = run(cmd, dir / (std::string(name) + ".log"));
            if (r.status != 0) {
                std::fprintf(
                    stderr, "compiling %s.cpp failed; see %s\n", name, (dir / (std::string(name) + ".log")).c_str());
                return 1;
            }
            bool is_flow = std::string(name) == "flow";
            (is_flow ? flow_s : plain_s).push_back(r.seconds);
            (is_flow ? flow_mb : plain_mb).push_back(r.peak_kb / 1024.0);
            std::printf("round %d %-5s %7.2f s %7.0f MB\n", round + 1, name, r.seconds, r.peak_kb / 1024.0);
        }
    }
    double ts = median(flow_s), tp = median(plain_s), ms = median(flow_mb), mp = median(plain_mb);
    std::printf("\nmedian of %d rounds%16s %10s %10s\n", rounds, "", "seconds", "peak MB");
    std::printf("%-34s %10.2f %10.0f\n", "texts looked up by assign/test", ts, ms);
    std::printf("%-34s %10.2f %10.0f\n", "plain constants", tp, mp);
    std::printf("%-34s %10.2f %10.2f\n", "ratio (goal: within 2, under 1 GB)", ts / tp, ms / mp);
    fs::remove_all(dir);
    return ts / tp <= 2.0 && ms < 1024.0 ? 0 : 1;
}
