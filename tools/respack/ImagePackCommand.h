#pragma once
// The respack command that makes the image pack under <root>/res/i/ (see ImagePackBuilder).

namespace kelvor {

// Renders every catalogue picture with the icon font at iconFont, the pictures kept as they
// are read from sourceDir, at scale ("1" or "2"), into root; writes only files whose bytes
// changed, then the list of the pack's files to listFile (the build's record that the pack is
// made). The process's exit status.
int buildImagePack(const char* iconFont, const char* sourceDir, const char* root, const char* scale,
                   const char* listFile);

}  // namespace kelvor
