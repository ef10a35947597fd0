// A fighter's HP gauge: the widget's bar "HP_A" scaled to the share of HP left. The left gauge
// shrinks its bar toward the right end, the right gauge toward the left end.
#pragma once

#include "game/gui/WidgetTask.h"

namespace ArcBolt::Game {
class CGameActor;
}

namespace ArcBolt::GUI {

class CHpGage : public CWidgetTask {
public:
    CHpGage() = default;

    // The bar follows the actor's HP (update pass, while valid).
    void OnMove(Brim::Task::CTaskContext& context) override;

    // Takes the widget (deleting the one before); side 0 left, 1 right. A widget without a
    // bar leaves the gauge with nothing to scale.
    void SetWidget(Brim::Task::ITaskBase* widget, int side);
    // Not owned; null shows nothing.
    void SetActor(Game::CGameActor* actor) { m_actor = actor; }
    Game::CGameActor* GetActor() const { return m_actor; }
    // The right gauge's name plate "HP_NAME" shows page n; ignored on the left gauge.
    void SetName(int n);

    int GetSide() const { return m_side; }
    Brim::Task::ITaskBase* GetBar() const { return m_bar; }

    // Share of HP left: (HP - damage) / HP within [0, 1]; 0 when HP is 0 or less.
    static double Ratio(int hp, int damage);

private:
    unsigned char m_side = 1;
    Game::CGameActor* m_actor = nullptr;
    Brim::Task::ITaskBase* m_bar = nullptr;
    int m_barEdge = 0;
};

} // namespace ArcBolt::GUI
