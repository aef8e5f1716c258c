/*
 * Holds the constant tables that give a Japanese label, and for some kinds a parameter count or a
 * range, to the small numbers stored in flow records, and turns an input code into a movement
 * direction. A label's position is its stored value, so moving an entry or putting one in the
 * middle changes what saved data means; the enums and switches that test these numbers rely on the
 * same order. The tables are plain constant data and need no set-up call. KeyDirToMoveDir depends
 * on run-time state: the replay hook and the file version can override the rule its caller asks
 * for.
 */
#include "flow/flow_labels.h"

#include "core/record.h"
#include "data/def_labels.h"

// A label list with its end marker; the count leaves the marker out.
#define LABELS(name, ...)                                   \
  static const char *const name##_Text[] = {__VA_ARGS__, ""}; \
  const LABELLIST name = {name##_Text, (int)(sizeof(name##_Text) / sizeof(name##_Text[0])) - 1}

// Put after one leading label, the letters take the values 1 to 26: A is 1, Z is 26, and 0 stays
// free for the special choice.
#define LETTERS_AZ                                                                                                  \
  "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", \
      "X", "Y", "Z"
#define LETTERS_az                                                                                                  \
  "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", \
      "x", "y", "z"

// ---- command kinds ----

const CMDKIND g_FlowCmdKinds[FLOWCMD_COUNT] = {
    {"", 0},
    {"ウエイト", 0},
    {"直線移動", 0},
    {"地上折り返し移動", 0},
    {"円移動", 0},
    {"突撃移動", 0},
    {"誘導移動", 0},
    {"画面外回避移動", 0},
    {"移動の無効化", 0},
    {"向き変更", 1},
    {"ジャンプ", 5},
    {"ショット", 0},
    {"ソード", 0},
    {"ブロック召喚", 0},
    {"キャラ召喚", 0},
    {"アイテム召喚", 0},
    {"フローの操作", 4},
    {"ステージクリア", 9},
    {"ゲームウエイト", 1},
    {"メッセージ", 18},
    {"ワープ", 0},
    {"ターゲットの設定", 16},
    {"ステータスの操作", 18},
    {"ステータスの操作2", 3},
    {"消滅", 3},
    {"アイテムの取得", 2},
    {"グラフィックの変更", 3},
    {"基本アニメセットの変更", 1},
    {"アニメの実行", 1},
    {"エフェクトの実行", 8},
    {"キャラエフェクトの実行", 3},
    {"画面エフェクトの実行", 3},
    {"ピクチャーの表示", 15},
    {"画面の色を変更", 8},
    {"背景の変更", 2},
    {"効果音の再生", 1},
    {"BGMの再生", 2},
    {"コードの実行", 0},
    {"アレンジ", 5},
    {"ループ", 2},
};

// Item kinds 2..24 are chara kinds 17..39 under the same labels and counts.
const CMDKIND g_ItemCmdKinds[ITEMCMD_COUNT] = {
    {"", 0},
    {"フローの変更", 2},
    {"ステージクリア", 9},
    {"ゲームウエイト", 1},
    {"メッセージ", 18},
    {"ワープ", 0},
    {"ターゲットの設定", 16},
    {"ステータスの操作", 18},
    {"ステータスの操作2", 3},
    {"消滅", 3},
    {"アイテムの取得", 2},
    {"グラフィックの変更", 3},
    {"基本アニメセットの変更", 1},
    {"アニメの実行", 1},
    {"エフェクトの実行", 8},
    {"キャラエフェクトの実行", 3},
    {"画面エフェクトの実行", 3},
    {"ピクチャーの表示", 15},
    {"画面の色を変更", 8},
    {"背景の変更", 2},
    {"効果音の再生", 1},
    {"BGMの再生", 2},
    {"コードの実行", 0},
    {"アレンジ", 5},
    {"ループ", 2},
};

// ---- triggers ----

LABELS(g_FlowTriggerNames,
       "常時",
       "ダメージを受けた時",
       "衝撃を受けた時",
       "死亡した時",
       "キャラに当たった時",
       "ブロックキャラに当たった時",
       "ブロックキャラに乗っている時",
       "ショットに当たった時",
       "アイテムに当たった時",
       "ブロックに当たった時",
       "自分の左右にブロックが当たった時",
       "自分の左にブロックが当たった時",
       "自分の右にブロックが当たった時",
       "自分の上下にブロックが当たった時",
       "自分の上にブロックが当たった時",
       "自分の下にブロックが当たった時",
       "主人公に乗られている時",
       "キャラに乗られている時",
       "アタックでダメージを与えた時",
       "アタックで衝撃を与えた時",
       "アタックを当てた時",
       "ステージ開始前",
       "なし（フローの操作コマンドで実行）");

// ---- flow letters ----

LABELS(g_FlowIdNames, "-", LETTERS_AZ);
// Same letter values as g_FlowIdNames; 0 stands for all flows here instead of no letter.
LABELS(g_FlowIdFilterNames, "全て", LETTERS_AZ);
// Lower case marks a group rather than a flow ID: the value 3 reads c here and C in g_FlowIdNames.
LABELS(g_FlowGroupNames, "-", LETTERS_az);
// Value 0 deletes all flows; 1 to 26 name one letter as in the other ID lists.
LABELS(g_FlowChangeIdNames, "全て削除", LETTERS_AZ);
LABELS(g_FlowChangeOpNames, "追加", "変更", "削除");

// ---- conditions ----

static const char *const g_CondKindNames_Text[] = {"", "コモン変数条件", "ステージ変数条件", "キャラ変数条件",
                                                   "ステータス条件", "ステータス条件2", "ステータス条件3", "距離条件"};
// The count is written by hand because this array has no end marker. It must equal the number of
// entries and CONDKIND_COUNT, both 8; the macro's minus one would cut off the distance condition,
// value 7.
const LABELLIST g_CondKindNames = {g_CondKindNames_Text, 8};
LABELS(g_CondModeNames, "全ての条件が真なら成立", "1つ以上の条件が真なら成立");
LABELS(g_DistTargetNames, "主人公", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4");
LABELS(g_DistShapeNames, "横", "前", "後", "縦", "前Y", "後Y", "円");
LABELS(g_DistRangeNames, "以内", "外");
LABELS(g_CondShowNames, "表示しない", "表示する", "テストプレイ時のみ表示");
LABELS(g_StateCondNames, "左向き", "右向き", "ブロックに乗っている(ブロックキャラも含む)", "画面内にいる", "存在している");

// ---- owners and operands ----

LABELS(g_FlowOpTargetNames, "自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4");
LABELS(g_FlowOpNames, "開始", "終了", "一時停止", "再開", "削除", "永久停止");
LABELS(g_FlowOpScopeNames, "このフロー", "このフロー以外全て", "指定IDのフロー");
LABELS(g_OwnerNames, "自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4");
// The owners of g_OwnerNames with the system added at 5, so the values 0 to 4 mean the same in
// both lists.
LABELS(g_StatusOwnerNames, "自分", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "システム");
LABELS(g_HeroTargetNames, "主人公", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4");
LABELS(g_HeroTargetSysNames, "主人公", "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4", "システム");
LABELS(g_LeftKindNames, "ステータス", "変数");
LABELS(g_OperandNames, "定数", "乱数", "ステータス", "変数");
LABELS(g_VarKindNames, "コモン変数", "ステージ変数");
// Extends g_VarKindNames at the end, so 0 and 1 keep their meaning and chara variables take 2.
LABELS(g_VarKind3Names, "コモン変数", "ステージ変数", "キャラ変数");
LABELS(g_CalcModeNames, "通常の計算", "最大値に対する％で指定", "現在値に対する％で指定");
LABELS(g_OnNames, "ON");

// ---- statuses and states ----

const STATUSKIND g_CharaStatusKinds[15] = {
    {"キャラ変数", -999999, 999999, -999999, 999999, 0, 0, 1},
    {"HP", 0, 999999, -999999, 999999, 0, 1, 1},
    {"SP", 0, 999999, -999999, 999999, 0, 1, 1},
    {"最大HP", 0, 999999, -999999, 999999, 0, 0, 1},
    {"最大SP", 0, 999999, -999999, 999999, 0, 0, 1},
    {"キャラID", 0, 99, -99, 99, 0, 0, 0},
    {"Z座標", 0, 8, -8, 8, 0, 0, 0},
    {"マーク番号", 0, 119, -121, 119, 0, 0, 0},
    {"視界範囲(hbl)", 0, 40, -40, 40, 0, 0, 1},
    {"体当たりの威力", -999999, 999999, -999999, 999999, 0, 0, 1},
    {"体当たりの衝撃", -20, 20, -20, 20, 0, 0, 1},
    {"防御力", 0, 999999, -999999, 999999, 0, 0, 1},
    {"衝撃耐性", 0, 20, -20, 20, 0, 0, 1},
    {"止まりやすさ", 0, 200, -200, 200, 0, 0, 1},
    {"倒したら獲得するスコア", -999999, 999999, -999999, 999999, 0, 0, 1},
};

// The first pair of numbers limits the status itself, the second pair the amount of a change. The
// time, for example, lies in 0..999 while a change of it may be -999..999.
const STATUSKIND g_SysStatusKinds[5] = {
    {"時間", 0, 999, -999, 999, 0, 0, 1},
    {"横スクロール速度", -480, 480, -480, 480, 0, 0, 1},
    {"縦スクロール速度", -480, 480, -480, 480, 0, 0, 1},
    {"スコア", 0, 999999, -999999, 999999, 0, 0, 1},
    {"残り人数", 0, 99, -99, 99, 0, 0, 1},
};

// The numbers are minimum, maximum and default, followed by the labels of the choices. The giant
// state runs from 1 to 10 and starts at 1; the other states start at 0.
const STATEKIND g_CharaStateKinds[7] = {
    {"消滅", 0, 0, 0, &g_OnNames},
    {"透明", 0, 1, 0, &g_OffOnLabels2},
    {"向き固定", 0, 1, 0, &g_OffOnLabels},
    {"飛行", 0, 3, 0, &g_FlyLabels},
    {"無敵", 0, 2, 0, &g_InvincibleLabels},
    {"巨大化", 1, 10, 1, &g_GiantLabels},
    {"オートスクロールとシンクロ", 0, 1, 0, &g_OffOnLabels2},
};

// ---- key conditions ----

LABELS(g_KeyModeNames, "全てのキーが真なら成立", "1つ以上のキーが真なら成立", "1つだけキーが真なら成立");
LABELS(g_KeyStateNames, "--", "押", "離");

// ---- command choices ----

LABELS(g_ClearModeNames, "次のステージへ", "番号で指定", "パスで指定", "ワールドクリア");
LABELS(g_ClearFacingNames, "左向き", "右向き", "ステージクリア時の向きと同じ");
// Values 1 to 3 place the message by the chara itself and 4 to 6 by the hero, both in the order
// above, below, centre. Values 7 and 8 take coordinates.
LABELS(g_MsgPosNames,
       "画面中央に表示",
       "自分の上に表示",
       "自分の下に表示",
       "自分の中心に表示",
       "主人公の上に表示",
       "主人公の下に表示",
       "主人公の中心に表示",
       "画面座標で指定",
       "ステージ座標で指定");
LABELS(g_MsgTimeNames, "進行キーが押されるまで表示", "ステージ終了まで表示", "時間で指定");
// Values 7 to 10 are the four target slots, so the slot number counted from 0 is the value minus
// 7.
LABELS(g_TargetChoiceNames,
       "主人公",
       "自分",
       "最も近いキャラ",
       "キャラ（キャラIDで指定）",
       "親キャラ（自分を召喚したキャラ）",
       "子キャラ（最後に召喚したキャラ）",
       "子キャラ（条件付き。後で召喚したキャラ優先)",
       "ターゲット1",
       "ターゲット2",
       "ターゲット3",
       "ターゲット4");
LABELS(g_SearchRangeNames, "全範囲（画面内のキャラ優先）", "全範囲", "画面内");
LABELS(g_NoTargetNames, "ターゲット無し", "ターゲットを変更しない");
LABELS(g_VanishTargetNames,
       "キャラ",
       "ショット",
       "子以下のキャラ",
       "子のショット",
       "子以下のキャラと子以下のショット",
       "子以下のキャラと孫以下のショット");
LABELS(g_VanishRangeNames, "画面内", "全範囲");
LABELS(g_PaletteNames, "コモンパレット", "ステージパレット");
// Holds just the first entry of g_PaletteNames, so a stored 0 means the common palette whichever
// list shows it.
LABELS(g_CommonPaletteNames, "コモンパレット");
// The numbering differs from g_MsgPosNames: screen coordinates are 3 here and 7 there, so the two
// position values can't be exchanged.
LABELS(g_PicturePosNames, "画面中央に表示", "キャラの中心に表示", "主人公の中心に表示", "画面座標で指定", "ステージ座標で指定");
LABELS(g_PictureTimeNames, "進行キーが押されるまで表示", "ステージ終了まで表示", "時間で指定");
LABELS(g_EffectModeNames, "通常実行", "反転実行", "往復実行");
LABELS(g_ShowModeNames, "表示", "非表示", "反転(表示⇔非表示)");

// ---- movement ----

LABELS(g_MovePosModeNames, "方向で指定", "目標座標で指定");
// Not the numbering of g_MovePosModeNames: a goal given by coordinates is 5 for a warp but 1 for a
// move, with the four targets on 1 to 4.
LABELS(g_WarpPosModeNames,
       "方向と距離で指定",
       "ターゲット1からの方向と距離で指定",
       "ターゲット2からの方向と距離で指定",
       "ターゲット3からの方向と距離で指定",
       "ターゲット4からの方向と距離で指定",
       "目標座標で指定");
// The order is shared with the DIR_ enum in flow_move.cpp and with the numbers KeyDirToMoveDir
// returns: 2 is left, 3 right, 8 to 11 the diagonals.
LABELS(g_MoveDirNames, "前", "後", "左", "右", "前Y", "後Y", "上", "下", "左上", "左下", "右上", "右下", "入力方向");
// CalcTargetVelocity switches on these values: 0 from the placed position, 1 from the present one,
// 2 on the stage, 3 on the screen.
LABELS(g_MoveCoordNames, "配置位置からの相対座標", "相対座標", "絶対座標", "画面座標");
// Lacks the first entry of g_MoveCoordNames, so its values are one lower: absolute coordinates are
// 1 here and 2 there.
LABELS(g_WarpCoordNames, "相対座標", "絶対座標", "画面座標");
LABELS(g_TargetSlotNames, "ターゲット1", "ターゲット2", "ターゲット3", "ターゲット4");
LABELS(g_CircleTurnNames,
       "右回り",
       "左回り",
       "左向きなら右回り、右向きなら左回り",
       "左向きなら左回り、右向きなら右回り");
// Values 2 to 9 are pairs for the four targets, even to face it and odd to face away;
// CmdChangeFacing gets the slot as (value - 2) / 2, so 6 and 7 both mean slot 2, labelled ターゲット3.
LABELS(g_FacingNames,
       "左を向く",
       "右を向く",
       "ターゲット1がいる方を向く",
       "ターゲット1がいる方の逆を向く",
       "ターゲット2がいる方を向く",
       "ターゲット2がいる方の逆を向く",
       "ターゲット3がいる方を向く",
       "ターゲット3がいる方の逆を向く",
       "ターゲット4がいる方を向く",
       "ターゲット4がいる方の逆を向く",
       "最後にブロックが当たった方を向く",
       "最後にブロックが当たった方の逆を向く");
LABELS(g_MoveTimingNames, "時間と速度を指定", "時間と距離を指定", "速度と距離を指定");
LABELS(g_CircleTimingNames, "時間を指定", "速度を指定");
LABELS(g_JumpModeNames,
       "高さがキーで調節できない",
       "高さがキーで調節できる(主人公のみ有効)",
       "慣性移動速度に応じて高さを決定(主人公のみ有効)");
LABELS(g_UnitNames, "(hbl)で指定", "(dot)で指定");

// ---- shots and summons ----

LABELS(g_FormationNames, "直進A", "直進B", "拡散", "落雷", "爆発", "包囲");

// Three slots for each of the six formations, in the order of g_FormationNames, so slot i of
// formation f is at f * 3 + i. The lightning formation, 3, owns rows 9 to 11. An empty name marks
// a slot without a parameter.
const cParamSlot g_FormationSlots[18] = {
    {"間隔(hbl)", 0, 40, 0},
    {"", 0, 0, 0},
    {"", 0, 0, 0},
    {"間隔(hbl)", 0, 40, 0},
    {"", 0, 0, 0},
    {"", 0, 0, 0},
    {"角度", 0, 180, 30},
    {"", 0, 0, 0},
    {"", 0, 0, 0},
    {"間隔(hbl)", 0, 40, 0},
    {"列の数", 1, 50, 1},
    {"列の間隔(hbl)", 0, 40, 0},
    {"", 0, 0, 0},
    {"", 0, 0, 0},
    {"", 0, 0, 0},
    {"距離(hbl)", 0, 40, 6},
    {"", 0, 0, 0},
    {"", 0, 0, 0},
};

LABELS(g_AimOwnerNames, "ターゲット", "主人公", "自分");
LABELS(g_MotionNames,
       "直進",
       "主人公を狙う",
       "近いキャラを狙う",
       "ターゲットを狙う",
       "主人公へ誘導",
       "近いキャラへ誘導（対象死亡時、誘導を無効化）",
       "ターゲットへ誘導",
       "近いキャラへ誘導（対象死亡時、対象を変更）",
       "ウェーブ",
       "落下");

// Laid out as g_FormationSlots, three slots for each of the ten motions: the wave, 8, owns rows 24
// to 26. A new motion needs three rows here, even when it has no parameters.
const cParamSlot g_MotionSlots[30] = {
    {"", 0, 0, 0},
    {"", 0, 0, 0},
    {"", 0, 0, 0},
    {"軌道変更(hbl)", 0, 40, 0},
    {"", 0, 0, 0},
    {"", 0, 0, 0},
    {"軌道変更(hbl)", 0, 40, 0},
    {"対象勢力", 0, 7, 0},
    {"", 0, 0, 0},
    {"軌道変更(hbl)", 0, 40, 0},
    {"", 0, 0, 0},
    {"", 0, 0, 0},
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    {"", 0, 0, 0},
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    {"対象勢力", 0, 7, 0},
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    {"", 0, 0, 0},
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    {"対象勢力", 0, 7, 0},
    {"波の最大(hbl)", 0, 100, 4},
    {"波の速度", 0, 100, 4},
    {"開始角度", 0, 359, 0},
    {"軌道変更(hbl)", 0, 40, 0},
    {"", 0, 0, 0},
    {"", 0, 0, 0},
};

LABELS(g_BlockModeNames, "ブロックを召喚", "ブロックを消す", "ブロックがなければ召喚、ブロックがあれば消す");
LABELS(g_SummonPaletteNames, "コモンパレット", "ステージパレット");
LABELS(g_SummonCommonPaletteNames, "コモンパレット");
LABELS(g_ForceModeNames, "パレットの設定に準ずる", "使用者と同じ", "番号で指定");

// ---- input directions ----

int (*g_pfnReplayPlaying)() = nullptr;

// Looks the code up in a table of g_MoveDirNames indices. Neutral input gives the facing direction
// under both rules; they differ just for code 9, which gives 0 (前) under rule A and the plain left
// or right of the facing otherwise.
int KeyDirToMoveDir(int c, int a, int f) {
  // Input codes 1..9 as directions: 左 右 上 下 左上 左下 右上 右下 前.
  static const int s_Map[10] = {0, 2, 3, 6, 7, 8, 9, 10, 11, 0};
  const int nFacing = f ? 3 : 2;
  bool bRuleA = a != 0;
  // During a replay the file version decides: up to 777 rule A, 778 and 779 the other one. From
  // 780 on the caller's choice stands, as it does when the hook is unset.
  if (g_pfnReplayPlaying && g_pfnReplayPlaying()) {
    // Replays of older versions were recorded under one rule or the other.
    if (g_FileVersion <= 777) bRuleA = true;
    else if (g_FileVersion == 778 || g_FileVersion == 779) bRuleA = false;
  }
  // Codes out of range count as neutral, which also keeps the index inside the ten entries of
  // s_Map.
  if (c < 0 || c > 9) c = 0;
  if (bRuleA) return c != 0 ? s_Map[c] : nFacing;
  return (c == 0 || c == 9) ? nFacing : s_Map[c];
}
