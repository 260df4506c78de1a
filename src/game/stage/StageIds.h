/*
 * Maps C++ constants to the integer ids of named shader properties, so drawing code can share one
 * spelling of each name. The constants are inline, so all sources that include the header share
 * one variable per id. The compiler cannot check the strings: each must match the name the shader
 * declares, letter for letter.
 */
#pragma once
// Shader property ids of the stage, looked up once: per-frame uploads compare integers and build
// no strings.

#include "engine/render/PropertySheet.h"

namespace tiko::ids {

inline const int Color = engine::PropertyId("_Color");
inline const int Metallic = engine::PropertyId("_Metallic");
inline const int Glow = engine::PropertyId("_Glow");
inline const int Sheen = engine::PropertyId("_Sheen");
inline const int Dissolve = engine::PropertyId("_Dissolve");
inline const int ExitStyle = engine::PropertyId("_ExitStyle");
inline const int Strength = engine::PropertyId("_Strength");
inline const int Line = engine::PropertyId("_Line");
inline const int Mode = engine::PropertyId("_Mode");
inline const int Progress = engine::PropertyId("_Progress");
inline const int Grade = engine::PropertyId("_Grade");
inline const int Direction = engine::PropertyId("_Direction");
inline const int Active = engine::PropertyId("_Active");
inline const int SongTime = engine::PropertyId("_SongTime");
inline const int Length = engine::PropertyId("_Length");
inline const int Start = engine::PropertyId("_Start");
inline const int Pulse = engine::PropertyId("_Pulse");
inline const int Comet = engine::PropertyId("_Comet");
// From here on the strings carry a "_Tiko" prefix that the constants drop: Kick stands for
// "_TikoKick", not "_Kick". Search the shaders by the string when renaming one.
inline const int TierWave = engine::PropertyId("_TikoTierWave");
inline const int Kick = engine::PropertyId("_TikoKick");
inline const int StageTier = engine::PropertyId("_TikoStageTier");
inline const int Flow = engine::PropertyId("_TikoFlow");
inline const int Beat = engine::PropertyId("_TikoBeat");
inline const int BeatPosition = engine::PropertyId("_TikoBeatPosition");
inline const int SectionEnergy = engine::PropertyId("_TikoSectionEnergy");
inline const int Motion = engine::PropertyId("_TikoMotion");
inline const int Finale = engine::PropertyId("_TikoFinale");
inline const int Menu = engine::PropertyId("_TikoMenu");
inline const int Desk = engine::PropertyId("_TikoDesk");
// The combo wave and the section wave have separate position and strength ids, so setting one
// leaves the other's values alone.
inline const int ComboWaveZ = engine::PropertyId("_TikoComboWaveZ");
inline const int ComboWaveStrength = engine::PropertyId("_TikoComboWaveStrength");
inline const int SectionWaveZ = engine::PropertyId("_TikoSectionWaveZ");
inline const int SectionWaveStrength = engine::PropertyId("_TikoSectionWaveStrength");

}  // namespace tiko::ids
