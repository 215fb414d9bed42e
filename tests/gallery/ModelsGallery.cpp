#include "ModelsGallery.h"

#include "ui/models/ModelRowIcon.h"

#include <QHBoxLayout>
#include <QWidget>

namespace velm::gallery {

void shootModels(const ModelsShootFunction& shoot, ColorScheme)
{
    struct Sample {
        ModelRowIconState state;
        double progress;
    };
    const Sample samples[] = {{ModelRowIconState::download, 0},
                              {ModelRowIconState::downloading, 0.5},
                              {ModelRowIconState::downloaded, 1},
                              {ModelRowIconState::cloud, 0},
                              {ModelRowIconState::custom, 0}};
    for (const Sample& sample : samples) {
        QWidget frame;
        frame.setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(&frame);
        layout->setContentsMargins(8, 8, 8, 8);
        auto* icon = new ModelRowIcon(&frame);
        icon->setState(sample.state, sample.progress);
        layout->addWidget(icon);
        frame.adjustSize();
        shoot(QStringLiteral("model-row-icon"), stateKey(sample.state), frame);
    }
}

} // namespace velm::gallery
