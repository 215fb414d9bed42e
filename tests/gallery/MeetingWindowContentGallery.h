#pragma once

#include "ViewGallery.h"

namespace velm::gallery {

/// The meeting window with its content: the live window idle with its
/// start error, recording with a live transcript, processing under the
/// glow, a saved meeting in summary and in panes mode at 721 and 720
/// points, the templates card, the organisation's lock, the in-window
/// warning and the speaker-merge question.
void shootMeetingWindowContent(const Shooter& shoot, ColorScheme scheme);

} // namespace velm::gallery
