// The lights of a 3-D plot: one light (its kind, position, target, colour,
// intensity, spot angle), the text form of a light and of a list of
// lights ("[[ambient,0.2,[0,0,0],[0,0,0],[flat::RGB:0x00ffffff]],...]"),
// and the named lighting schemes: six built in, and those the user keeps
// in the settings.
#pragma once

#include <string>
#include <vector>

#include "PlotColour.h"

struct PlotLight {
    enum Kind : int { kDefault = 0, kFlat = 1, kAmbient = 2, kDistant = 3, kPoint = 4, kSpot = 5 };
    int kind = kDefault;
    int word = 4;
    double position[3] = {0, 0, 0};
    double target[3] = {0, 0, 0};
    PlotValueList colour;  // empty: no entries
    double intensity = 0.5;
    double spotAngle = 1.0;

    // Reads a light over the values this one holds: fields the text does
    // not give keep them. The spot angle is not read back.
    void ParseText(const std::string& text);
    void ResetKeepKind();
    std::string ToText() const;
    // Kind, intensity and colour; positions within 0.1 for distant, point
    // and spot lights, and spot angles within 0.1; targets are not compared.
    bool Equals(const PlotLight& other) const;
};

using PlotLights = std::vector<PlotLight>;

int LightKindFromName(const std::string& name);  // ambient when none
const char* LightKindName(int kind);  // "ambient" when none

// A list of lights in brackets, read light by light (a light that leaves a
// field out takes it from the light before); true when one was read.
bool ParseLights(const std::string& text, PlotLights& out);
std::string LightsText(const PlotLights& lights);
// Same length (at least 1), and every light of a matches a light of b not
// matched before.
bool LightsEqual(const PlotLights& a, const PlotLights& b);

// The lighting text of a plot block: a list of lights, a scheme number or
// a scheme name (an unknown one gives scheme 0). True when the text was a
// list of lights or named a scheme.
bool SetLighting(const std::string& text, PlotLights& out);

// Schemes. Built-in ones have the indexes 0-5; a user scheme of the same
// name replaces its definition.
const char* BuiltInLightingSchemeName(int index);  // "" outside 0-5
int BuiltInLightingSchemeIndex(const std::string& name);
const PlotLights* LightingSchemeByIndex(int index);  // outside 0-5: scheme 0
const PlotLights* LightingSchemeByName(const std::string& name);
// The last scheme, in name order, whose lights equal these; "" when none.
std::string LightingSchemeNameOf(const PlotLights& lights);
// The built-in index of that scheme; -1 when none.
int LightingSchemeIndexOf(const PlotLights& lights);
std::vector<std::string> ListLightingSchemeNames();
// The user's schemes as the settings keep them: "name,definition" with
// braces for brackets; texts without a name are passed over.
void AddUserLightingSchemes(const std::vector<std::string>& settingTexts);
