#pragma once
// The respack command that makes a language's sound pack from resources/sounds/<language>/.

namespace kelvor {

// Reads clips.tsv and prompts.tsv of sourceDir, speaks the clips that changed into
// <outRoot>/res/s/, and writes <outRoot>/res/sound.bin and <outRoot>/res/sound_size.bin;
// cacheDir keeps what each clip was spoken from. The process's exit status.
int buildSoundPack(const char* sourceDir, const char* outRoot, const char* cacheDir);

}  // namespace kelvor
