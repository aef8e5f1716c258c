// The demo's clockwork chara: a flying, invincible chara whose flows use every
// family of flow commands, so that a played demo stage shows them acting.
#pragma once

class cStageData;

// Places the chara near the stage's left end, above the floor.
void AddFlowShowcase(cStageData &s);
// A guide that floats high over the way of a run stage, out of the hero's
// reach, and now and then calls out to go right.
void AddRunGuide(cStageData &s);
