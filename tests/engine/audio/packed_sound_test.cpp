#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/MusicSynth.h"

namespace {

std::vector<std::int16_t> loadSamples(const std::filesystem::path& file) {
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 bytes = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &spec, &data, &bytes)) {
        ADD_FAILURE() << file << ": " << SDL_GetError();
        return {};
    }
    EXPECT_EQ(spec.format, AUDIO_S16SYS);
    std::vector<std::int16_t> samples(bytes / 2);
    std::memcpy(samples.data(), data, samples.size() * 2);
    SDL_FreeWAV(data);
    return samples;
}

// The page ships its sounds as IMA ADPCM, which SDL's wave loader must read back as the same sound:
// the whole of it, its error at most a tenth of its loudness. The music is the test's sound: it
// has the loud chords, the quiet tails and the sharp attacks of the effects.
TEST(PackedSound, ReadsBackAsTheSoundItWas) {
    const auto folder = std::filesystem::temp_directory_path() / "bumper_packed_sound_test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::vector<std::int16_t> original = engine::synthesizeMusicLoop(22050);
    ASSERT_TRUE(engine::writeWav(folder / "music.wav", original, 22050));
    ASSERT_TRUE(engine::writeWav(folder / "short.wav", {0, 12000, -12000, 500}, 22050));
    const std::string command =
        "/usr/bin/python3 " BUMPER_WEB_DIR "/pack_sounds.py '" + folder.string() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_LT(std::filesystem::file_size(folder / "music.wav"), original.size() * 2 / 3);

    const std::vector<std::int16_t> packed = loadSamples(folder / "music.wav");
    ASSERT_GE(packed.size(), original.size());
    // Only the last block's silence is added.
    EXPECT_LT(packed.size(), original.size() + 1017);
    double signal = 0.0, noise = 0.0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        signal += static_cast<double>(original[i]) * original[i];
        const double error = static_cast<double>(packed[i]) - original[i];
        noise += error * error;
    }
    EXPECT_GT(10.0 * std::log10(signal / noise), 20.0);

    // A sound shorter than one block is one block.
    EXPECT_EQ(loadSamples(folder / "short.wav").size(), 1017u);
    std::filesystem::remove_all(folder);
}

}  // namespace
