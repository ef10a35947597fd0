/*
 * Forwards the title context's requests to the title scene, the input, the music player and the
 * game frame's sound effects, any of which may be absent. Without its target, a getter gives null
 * or 0 and an action does nothing. The one exception is IsKeyGuard, which reports guarded. Key
 * queries compare the input's raw state for a key with its hold or push value.
 */
#include "game/title/TitleContext.h"

#include "framework/widgets/Menu.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/PageScene.h"
#include "game/game/SoundControl.h"
#include "game/gui/OptionPanel.h"
#include "game/title/TitleScene.h"

namespace ArcBolt::Title {

using Brim::Task::ITaskBase;

ITaskBase* CTitleContext::getTitleIntro() const {
    return m_scene ? m_scene->GetTitleIntro() : nullptr;
}
ITaskBase* CTitleContext::getTitleEnd() const {
    return m_scene ? m_scene->GetTitleEnd() : nullptr;
}
ITaskBase* CTitleContext::getBackWhite() const {
    return m_scene ? m_scene->GetBack() : nullptr;
}
ITaskBase* CTitleContext::getKirune() const {
    return m_scene ? m_scene->GetKirune() : nullptr;
}
ITaskBase* CTitleContext::getLogo() const {
    return m_scene ? m_scene->GetLogo() : nullptr;
}
ITaskBase* CTitleContext::getBaseMenu() const {
    return m_scene ? m_scene->GetBaseMenu() : nullptr;
}
ITaskBase* CTitleContext::getNanidoMenu() const {
    return m_scene ? m_scene->GetNanidoMenu() : nullptr;
}
ITaskBase* CTitleContext::getOptionMenu() const {
    return m_scene ? m_scene->GetOptionPanel() : nullptr;
}
CRankingView* CTitleContext::getRankingView() const {
    return m_scene ? m_scene->GetRankingView() : nullptr;
}

int CTitleContext::getSceneState() const {
    return m_scene ? m_scene->getState() : 0;
}

void CTitleContext::setSceneState(int state) {
    if (m_scene) m_scene->setState(state);
}

void CTitleContext::setNanido(int nanido) {
    // Without a game frame the chosen difficulty is dropped silently.
    if (!gameFrame.IsNull()) gameFrame->GetSaveData().difficulty = nanido;
}

int CTitleContext::KeyState(int key) const {
    return input ? input->GetKeyState(key) : 0;
}

bool CTitleContext::IsKeyPress(int key) const {
    // A key counts as pressed only while the input reports it held, and as pushed only in the push
    // state; without an input the state is 0.
    return KeyState(key) == Game::CGameInput::KEY_HOLD;
}
bool CTitleContext::IsKeyPush(int key) const {
    return KeyState(key) == Game::CGameInput::KEY_PUSH;
}
bool CTitleContext::IsKeyGuard() const {
    return input ? input->guard : true;
}

void CTitleContext::keyGuard(bool flag) {
    Game::GuardKeys(*this, flag);
}

void CTitleContext::keyReset() {
    if (input) input->ResetKeys();
}

void CTitleContext::bgmPlay(const std::string& name, int frames) {
    // Music goes to the context's music player, while sound effects go to the game frame's effect
    // set; when either is missing, its calls do nothing.
    if (musicPlayer) Game::ScriptBgmPlay(*musicPlayer, name, frames);
}

void CTitleContext::bgmStop(int frames) {
    if (musicPlayer) Game::ScriptBgmStop(*musicPlayer, frames);
}

void CTitleContext::sePlay(const std::string& name, bool loop, bool evenIfPlaying) {
    if (!gameFrame.IsNull())
        Game::ScriptSePlay(gameFrame->GetSoundEffects(), name, loop, evenIfPlaying);
}

bool CTitleContext::IsSePlay(const std::string& name) const {
    // Without a game frame this answers false, the same as for an effect that is not playing.
    return !gameFrame.IsNull() && Game::IsSePlayByName(name, gameFrame->GetSoundEffects());
}

void CTitleContext::seStop(const std::string& name) {
    if (!gameFrame.IsNull()) Game::StopSeByName(name, gameFrame->GetSoundEffects());
}

} // namespace ArcBolt::Title
