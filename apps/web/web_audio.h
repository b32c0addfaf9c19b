// Sound in the page: browsers start audio suspended until the player touches the page, so the
// first tap, click or key resumes it. Never throws, with or without a sound device.
#pragma once

namespace tall {

void unlockAudioOnFirstTap();

}  // namespace tall
