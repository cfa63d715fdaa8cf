#include "app/form1.h"
#include "music/music_path.h"

namespace zarvo {

std::string MusicPath(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "zarvo.wav";
}

void Form1::StartMusic() {
    const std::string path = MusicPath(host_.ExecutableFolder());
    // Any failure from here on is passed over and the show goes on; one
    // raised on the way leaves MusicOn at 0.
    bool failed = false;
    bool exists = true;
    try {
        exists = host_.FileExists(path);
    } catch (...) {
        failed = true;
    }
    if (!failed && !exists) {
        MusicOn = 0;
        return;
    }
    try {
        LastResult = host_.sndPlaySoundA(path.c_str(), SND_ASYNC + SND_LOOP + SND_FILENAME);
    } catch (...) {
        failed = true;
    }
    if (!failed) MusicOn = 1;
}

}  // namespace zarvo
