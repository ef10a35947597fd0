// What the title scene asks of its script. A missing script or callback does nothing and
// answers not-true.
#pragma once

namespace ArcBolt::GUI {
class CMenuElement;
}

namespace ArcBolt::Title {

class CTitleContext;

class ITitleScript {
public:
    virtual ~ITitleScript() = default;
    // "OnTitleInit", "OnTitleStart", "OnTitleEnd": called with the context.
    virtual void Call(const char* name, CTitleContext& context) = 0;
    // "OnTitleAction": true (anything but null, undefined and false) ends the title.
    virtual bool Action(CTitleContext& context) = 0;
    // "OnMenuHandler" (event, element, context).
    virtual void Menu(int event, GUI::CMenuElement* element, CTitleContext& context) = 0;
    // "OnOptionHandler" (value, context).
    virtual void Option(int value, CTitleContext& context) = 0;
    // A full collection of the script environment.
    virtual void Collect() {}
};

} // namespace ArcBolt::Title
