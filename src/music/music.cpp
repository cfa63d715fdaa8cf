#include "app/form1.h"
#include "music/music_path.h"

namespace zarvo {

std::string MusicPath(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder + "zarvo.wav";
}

std::vector<std::string> MusicPaths(const SoundChoice& choice, const std::string& ownFolder) {
    switch (choice.How) {
        case SoundChoice::Named:
            return {choice.File};
        case SoundChoice::Silent:
            return {};
        case SoundChoice::Search:
            break;
    }
    std::vector<std::string> paths{MusicPath(ownFolder)};
    paths.insert(paths.end(), choice.Places.begin(), choice.Places.end());
    return paths;
}

void Form1::StartMusic() {
    MusicOn = 0;
    for (const std::string& path : MusicPaths(host_.Sound(), host_.ExecutableFolder())) {
        // Any failure from here on is passed over and the show goes on; one
        // raised on the way leaves MusicOn at 0.
        bool failed = false;
        bool exists = true;
        try {
            exists = host_.FileExists(path);
        } catch (...) {
            failed = true;
        }
        // Not there: the next place is looked at.
        if (!failed && !exists) continue;
        try {
            LastResult = host_.sndPlaySoundA(path.c_str(), SND_ASYNC + SND_LOOP + SND_FILENAME);
        } catch (...) {
            failed = true;
        }
        if (!failed) MusicOn = 1;
        return;
    }
}

}  // namespace zarvo
