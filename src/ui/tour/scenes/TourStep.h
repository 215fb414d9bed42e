#pragma once

namespace velm {

/// The meetings tour's steps, in the order the tour shows them.
enum class TourStep { detect, record, notes, end, summary, calendar, templates };

} // namespace velm
