/*
 * Builds constant caption lists, each pairing an array of strings that ends in an empty string
 * with a count that leaves the ending out. A reader can therefore go by the count or stop at the
 * empty entry. Most lists come from one macro; two are written out because they end in two empty
 * strings.
 */
#include "data/def_labels.h"

// The count comes from the array size less the end marker: "OFF", "ON" makes three strings and a
// count of 2.
#define LABELS(name, ...)                                   \
  static const char *const name##_Text[] = {__VA_ARGS__, ""}; \
  const LABELLIST name = {name##_Text, (int)(sizeof(name##_Text) / sizeof(name##_Text[0])) - 1}

// ---- blocks and the definition frame ----

LABELS(g_OffOnLabels, "OFF", "ON");
LABELS(g_PaletteKindLabels, "ステージパレット", "コモンパレット");
LABELS(g_InheritSrcLabels, "継承しない", "コモンパレット", "ステージパレット");
LABELS(g_InheritSrcLabelsCommon, "継承しない", "コモンパレット");
// The stage palette is entry 1 here but DEFSRC_STAGE is 2, so a position in this list is not the
// source kind, as it is in g_InheritSrcLabels.
LABELS(g_InheritSrcLabelsStage, "継承しない", "ステージパレット");
LABELS(g_InheritSrcLabelsNone, "継承しない");
LABELS(g_GraphicKindLabels, "ブロック", "キャラ", "アイテム", "ショット", "専用bmp");
LABELS(g_GraphicKindLabels2, "ブロック", "キャラ", "アイテム", "ショット", "専用bmp");
LABELS(g_OffOnLabels2, "OFF", "ON");
LABELS(g_IconShowLabels, "表示しない", "表示する", "エディターでのみ表示");
LABELS(g_BlockHitLabels, "当たらない", "当たる", "主人公が当たると即死");
// Group n sits at entry n + 1, because entry 0 means none; group 0 is entry 1.
LABELS(g_ExemptGroupLabels, "なし", "0", "1", "2", "3", "4", "5", "6", "7");
LABELS(g_BlockEffectLabels,
       "なし",
       "ジャンプ X=高さ(hbl)",
       "ジャンプ禁止",
       "移動速度変更 X=％",
       "左移動 X=移動速度",
       "右移動 X=移動速度");
LABELS(g_ItemSrcLabels, "なし", "コモンパレット", "ステージパレット");
LABELS(g_ItemSrcLabelsCommon, "なし", "コモンパレット");

// ---- items ----

LABELS(g_ItemTakeLabels, "1回だけ取れる", "何回でも取れる", "取れない");

// ---- charas ----

LABELS(g_CharaControlLabels, "プレイヤー", "コンピューター");
LABELS(g_PlayerNoLabels, "1");
LABELS(g_FlyLabels, "OFF", "ON (ブロックをすり抜ける)", "ON (ブロックに当たる)", "ON (ブロックに当たると即死)");
LABELS(g_InvincibleLabels, "OFF", "ON (ショットが当たる)", "ON (ショットがすり抜ける)");
LABELS(g_OffOnLabels3, "OFF", "ON");
// Entry = size factor - 1; the list holds a second empty entry after its end marker.
static const char *const g_GiantLabels_Text[] = {"しない", "×4", "×9", "×16", "×25", "×36",
                                                 "×49", "×64", "×81", "×100", "", ""};
// The count is given by hand: the macro would count the first of the two empty strings and yield
// 11.
const LABELLIST g_GiantLabels = {g_GiantLabels_Text, 10};
// With no "off" entry, ×4 is entry 0 here but entry 1 in g_GiantLabels.
static const char *const g_SizeLabels_Text[] = {"×4", "×9", "×16", "×25", "×36", "×49", "×64", "×81", "×100", "", ""};
const LABELLIST g_SizeLabels = {g_SizeLabels_Text, 9};
LABELS(g_SightShapeLabels,
       "画面内全て",
       "キャラを中心とした円形",
       "キャラの前方に円形",
       "キャラを中心とした正方形",
       "キャラの前方に正方形");
LABELS(g_HitRangeLabels,
       "キャラ対キャラの当たり判定範囲（推奨）",
       "キャラ対ショットの当たり判定範囲",
       "ショット対キャラの当たり判定範囲",
       "32×32");
LABELS(g_ActiveAreaLabels, "画面内", "X座標のみ画面内", "Y座標のみ画面内", "全範囲");
LABELS(g_ActivationLabels,
       "範囲かグループが真なら成立",
       "一度範囲かグループが真になると、以後無条件で成立",
       "範囲とグループが偽なら成立");
