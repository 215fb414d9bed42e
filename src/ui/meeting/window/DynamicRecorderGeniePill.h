#pragma once

#include "ui/meeting/window/MeetingGeniePill.h"

namespace velm {

class DynamicRecorder;

/// The recorder pill's controller as the genie's landing place.
class DynamicRecorderGeniePill final : public MeetingGeniePill {
public:
    explicit DynamicRecorderGeniePill(DynamicRecorder& recorder) : m_recorder(recorder) {}
    bool isReady() const override;
    QRectF anchorRect() const override;
    void bringForward() override;
    void pulseEntrance() override;

private:
    DynamicRecorder& m_recorder;
};

} // namespace velm
