// The demo's story: the world map and the stages on it besides the first two,
// and the challenge stages.
#pragma once

// WorldMap.dat in the current folder (the default folder).
bool WriteDemoWorldMap();
// lvlx\: the two-part course, the key stage in two numbered versions, the
// stage played once, the last stage and the three challenge stages.
bool WriteDemoStoryStages();

