// The movies of --movie, decoded by FFmpeg's own programs: a GIF's frames
// are exactly the --png pictures of the same samples, H.264 and VP9 frames
// the same within the codecs' error, at the frame rate asked for; a movie
// that cannot be written ends the run with nothing left behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/batch_runs.h"
#include "support/screen.h"

namespace {

const char* const FFMPEG = "/usr/bin/ffmpeg";
const char* const FFPROBE = "/usr/bin/ffprobe";

bool have_ffmpeg() { return access(FFMPEG, X_OK) == 0 && access(FFPROBE, X_OK) == 0; }

// What ffprobe says of the movie's video stream: codec,width,height,rate,frames.
std::string probe_movie(const std::string& movie) {
    program_result result = run_binary(FFPROBE, {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                                 "-show_entries", "stream=codec_name,width,height,r_frame_rate,nb_read_frames",
                                                 "-of", "csv=p=0", movie});
    return result.output;
}

// Every frame of the movie as RGB bytes, one after the other.
std::string decode_movie(const std::string& movie) {
    program_result result =
        run_binary(FFMPEG, {"-v", "error", "-i", movie, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    EXPECT_EQ(result.exit_status, 0) << result.error;
    return result.output;
}

struct movie_case {
    const char* movie;
    int cell;             // pixels a cell
    const char* probe;    // what ffprobe says
    int frame_width;      // of the decoded frames: even sides for the 4:2:0 codecs
    int frame_height;
    double largest_mean;  // the mean difference a channel may have from the picture
};

TEST(BatchMovie, FramesAreThePicturesOfTheSamples) {
    if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed (Debian: ffmpeg)";
    const movie_case cases[] = {
        {"m.gif", 3, "gif,183,111,10/1,6\n", 183, 111, 0.0},
        // Cells of even sides lie on the 2 x 2 blocks of the colours of
        // 4:2:0; cells of 3 pixels blur at their edges, and the odd sides
        // are made even.
        {"m.mp4", 2, "h264,122,74,10/1,6\n", 122, 74, 4.0},
        {"m.webm", 3, "vp9,184,112,10/1,6\n", 184, 112, 20.0},
    };
    for (const movie_case& c : cases) {
        scratch_folder folder;
        program_result result =
            run_batch_tool({"-r", example_file("rulekess"), "--random", "0.4", "--seed", "3", "-s", "61x37", "-n",
                            "50", "--every", "10", "--cell", std::to_string(c.cell), "--label", "--png", "p%d.png", "--movie", c.movie,
                            "--fps", "10"},
                           folder.path);
        ASSERT_EQ(result.exit_status, 0) << c.movie << "\n" << result.error;
        EXPECT_EQ(probe_movie(folder.file(c.movie)), c.probe) << c.movie;
        const std::string frames = decode_movie(folder.file(c.movie));
        const size_t frame_bytes = static_cast<size_t>(c.frame_width) * c.frame_height * 3;
        ASSERT_EQ(frames.size(), 6 * frame_bytes) << c.movie;
        for (int sample = 0; sample < 6; ++sample) {
            screen_image picture = read_screen_shot(folder.file("p" + std::to_string(sample * 10) + ".png"));
            ASSERT_EQ(picture.width, 61 * c.cell);
            const auto* frame = reinterpret_cast<const uint8_t*>(frames.data() + sample * frame_bytes);
            double difference = 0;
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    const uint8_t* rgb = frame + (static_cast<size_t>(y) * c.frame_width + x) * 3;
                    uint32_t pixel = pixel_at(picture, x, y);
                    for (int channel = 0; channel < 3; ++channel) {
                        difference += std::abs(static_cast<int>(rgb[channel]) -
                                               static_cast<int>((pixel >> (16 - 8 * channel)) & 0xff));
                    }
                }
            }
            const double mean = difference / (3.0 * picture.width * picture.height);
            EXPECT_LE(mean, c.largest_mean) << c.movie << ", sample " << sample;
        }
    }
}

TEST(BatchMovie, AMovieThatCannotBeWrittenEndsTheRunAndLeavesNothing) {
    scratch_folder folder;
    std::filesystem::create_directory(folder.file("m.gif"));
    program_result result = run_batch_tool(
        {"-r", example_file("rulekess"), "-i", example_file("13-2.img"), "-n", "5", "--movie", "m.gif"}, folder.path);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.error, "File \"m.gif\" cannot be opened: Is a directory.\n");
    EXPECT_EQ(folder.list(), std::vector<std::string>{"m.gif"});

    result = run_batch_tool({"--movie", "m.avi"}, folder.path);
    EXPECT_EQ(result.exit_status, 2);
    EXPECT_EQ(result.error, "kessarin-batch: --movie: \"m.avi\" does not end in .mp4, .webm or .gif\n"
                            "Try 'kessarin-batch --help' for more information.\n");
}

// A run stopped by a signal leaves no movie and no frames: they were kept
// in an unnamed file.
TEST(BatchMovie, AnInterruptedRunLeavesNoMovie) {
    scratch_folder folder;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(folder.path.c_str()) != 0) _exit(126);
        std::string rule = example_file("rulekess");
        execl(KESSARIN_BATCH_BINARY, KESSARIN_BATCH_BINARY, "-r", rule.c_str(), "--random", "0.5", "-s", "200x200",
              "-n", "100000000", "--movie", "m.mp4", nullptr);
        _exit(127);
    }
    usleep(500000);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(folder.list(), std::vector<std::string>{});
}

}  // namespace
