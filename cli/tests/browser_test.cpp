// Chord sheets written by `tavrilo --svg`, drawn by a real browser: headless Chromium renders
// each sheet to a PNG, which must have the size asked for and ink where every diagram
// stands, with the roots in their own colour. The PNGs stay in the build folder (pictures/)
// for a person to look at. Without a chromium on the machine the tests are skipped.
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "svg_support.h"

extern char** environ;

namespace {

using svg_test::Svg;

const std::string pictures = TAVRILO_PICTURES_DIR;

// The browser: $TAVRILO_CHROMIUM, else chromium on the PATH; empty when there is none.
std::string find_chromium() {
    if (const char* given = std::getenv("TAVRILO_CHROMIUM")) return given;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        for (const char* name : {"chromium", "chromium-browser"}) {
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
    }
    return {};
}

// Runs a program to its end, its output in `log`; the exit status, or -1 when it had to be
// stopped after `seconds`.
int run(const std::vector<std::string>& args, const std::string& log, int seconds) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Its own process group, so that stopping it stops the helpers it starts too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    std::vector<std::string> store = args;
    std::vector<char*> argv;
    for (std::string& arg : store) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid;
    const int spawned = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return -2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // three bytes a pixel, row by row
    const unsigned char* at(int x, int y) const {
        return &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    }
};

// The PNG as RGB on white; throws for a file that is not one.
Image read_png(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        throw std::runtime_error("not a PNG: " + path);
    }
    png.format = PNG_FORMAT_RGB;
    Image image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    const png_color white = {255, 255, 255};
    if (!png_image_finish_read(&png, &white, image.rgb.data(), 0, nullptr)) {
        throw std::runtime_error("cannot decode " + path);
    }
    return image;
}

bool dark(const unsigned char* p) {
    return p[0] < 120 && p[1] < 120 && p[2] < 120;
}

// The roots' red.
bool root_red(const unsigned char* p) {
    return p[0] > 140 && p[1] < 90 && p[2] < 90;
}

class Browser : public ::testing::Test {
  protected:
    void SetUp() override {
        chromium = find_chromium();
        if (chromium.empty()) GTEST_SKIP() << "no chromium to draw the sheets with";
        mkdir(pictures.c_str(), 0755);
    }

    // Writes the sheet of `args` as NAME.svg, draws it as NAME.png and checks the picture.
    void draw_sheet(const std::string& name, std::vector<std::string> args, std::size_t diagrams) {
        const std::string svg_path = pictures + "/" + name + ".svg";
        const std::string png_path = pictures + "/" + name + ".png";
        std::vector<std::string> command = {TAVRILO_PROGRAM};
        command.insert(command.end(), args.begin(), args.end());
        command.insert(command.end(), {"--svg", svg_path});
        ASSERT_EQ(run(command, pictures + "/" + name + ".out", 60), 0)
            << read_file(pictures + "/" + name + ".out");

        const Svg svg(read_file(svg_path));
        svg_test::expect_valid(svg);
        const std::vector<xmlNode*> groups = svg.with_class("diagram", nullptr, "g");
        ASSERT_EQ(groups.size(), diagrams);
        std::istringstream box(Svg::attr(svg.root(), "viewBox"));
        double x0, y0, view_width, view_height;
        box >> x0 >> y0 >> view_width >> view_height;
        const int width = static_cast<int>(std::ceil(view_width));
        const int height = static_cast<int>(std::ceil(view_height));

        std::remove(png_path.c_str());
        const std::string profile = pictures + "/" + name + ".profile";
        const int status =
            run({chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                 "--no-first-run", "--user-data-dir=" + profile, "--screenshot=" + png_path,
                 "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                 "file://" + svg_path},
                pictures + "/" + name + ".chromium.log", 90);
        ASSERT_EQ(status, 0) << read_file(pictures + "/" + name + ".chromium.log");
        const Image image = read_png(png_path);
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);

        // Ink inside every diagram's grid, and red where the roots are.
        std::size_t red = 0;
        for (xmlNode* group : groups) {
            double gx = 0, gy = 0;
            std::sscanf(Svg::attr(group, "transform").c_str(), "translate(%lf,%lf)", &gx, &gy);
            double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
            for (xmlNode* line : svg.with_class("fret", group, "line")) {
                left = std::min(left, Svg::number_attr(line, "x1"));
                right = std::max(right, Svg::number_attr(line, "x2"));
                top = std::min(top, Svg::number_attr(line, "y1"));
                bottom = std::max(bottom, Svg::number_attr(line, "y1"));
            }
            // From the nut (or the capo) down to the last fret line.
            top -= 6;
            std::size_t ink = 0;
            std::size_t black = 0;
            std::size_t area = 0;
            for (int y = static_cast<int>(gy + top); y <= static_cast<int>(gy + bottom); ++y) {
                for (int x = static_cast<int>(gx + left); x <= static_cast<int>(gx + right); ++x) {
                    if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
                    const unsigned char* pixel = image.at(x, y);
                    ++area;
                    if (pixel[0] < 230 || pixel[1] < 230 || pixel[2] < 230) ++ink;
                    if (dark(pixel)) ++black;
                    if (root_red(pixel)) ++red;
                }
            }
            // The grid's lines alone cover a tenth of it; a blank or a filled box fails, and
            // the nut or the dots are drawn in full black.
            EXPECT_GT(ink, area / 10) << name << " at " << gx << "," << gy;
            EXPECT_LT(ink, area / 2) << name << " at " << gx << "," << gy;
            EXPECT_GT(black, 40u) << name << " at " << gx << "," << gy;
        }
        EXPECT_GT(red, 0u) << name;
        // The sheet and its picture stay for a person to look at; the browser's leavings go.
        std::error_code ignored;
        std::filesystem::remove_all(profile, ignored);
        if (!HasFailure()) {
            std::filesystem::remove(pictures + "/" + name + ".out", ignored);
            std::filesystem::remove(pictures + "/" + name + ".chromium.log", ignored);
        }
    }

    std::string chromium;
};

TEST_F(Browser, OpenChordsSheet) {
    draw_sheet("sheet-c-g-am-f", {"C", "G", "Am", "F", "--limit", "1"}, 4);
}

TEST_F(Browser, SevenStringSheet) {
    draw_sheet("sheet-seven-string",
               {"B7", "Em", "C", "--instrument", "seven-string", "--limit", "2"}, 6);
}

TEST_F(Browser, UkuleleSheet) {
    draw_sheet("sheet-ukulele", {"C", "Am", "F", "G7", "--instrument", "ukulele", "--limit", "1"},
               4);
}

TEST_F(Browser, LeftHandedSheet) {
    draw_sheet("sheet-left-handed",
               {"C", "G", "Am", "F", "--limit", "1", "--left-handed", "--labels", "intervals"}, 4);
}

}  // namespace
