; The cave behind the town's door (scene file 0x403C): the sample's sorted tile map (kind 1)
; from sample/maps/cave.txt, dark but for the leader's light and the wandering lights, its own
; music. The passage into the great hall is a battle zone; a chest there holds an axe, and the
; way on at the hall's east end leads into the deep chamber (scene 0x403E).
;
; Flags: 40 the first band of creatures was beaten, 41 the second, 42 the chest is open.
.scene 1, 0x3004, 0x3002, 0x3003, 1, 1
.string "Cave"
; 0: from the town; 1: back from the deep chamber, in front of its way.
.entry 10, 14, 2, 0, 0, 24, 0, 14, chips, patterns, init, enter, leader
.entry 50, 11, 2, 0, 0, 24, 0, 14, chips, patterns, init, back, leader
.actor 46, 5, 2, 6, 8, 0, 0, chest
.trigger 10, 16, -1, 0, 2, 1, out
.trigger 52, 11, -1, 0, 2, 2, deeper
; Walking east over the first column of battle 6's field (the passage's cell 24): the zone's
; script picks the band.
.zone 6, 8, 0xFFFF, hall

init:     Return

; The map change brings the view in. The automatic save is written here rather than by the
; town's map change, which saves the scene being left: Continue then starts in the cave.
enter:    PlayMusic 1
          SetPlaceNameMode 0
          StartMapEffects
          AutoSave
          Return

back:     PlayMusic 1
          StartMapEffects
          Return

; ControlActor only steers; the step comes after the checks, so that pushing against an
; actor talks to it instead of spending the step in place. While a window is open (the camp
; menu, which Esc, the right button or the status panel's buttons open) the leader stands.
leader:   If [(FieldControl) 0 ==], rest
          ControlActor 0
          CheckTrigger
          CheckBattleZone
          TalkToFront
          WalkStep 0, 8
rest:     Yield
          Jump leader

; The first crossing meets the walkers with their archer, the next the beasts with a wisp of
; their own; once both are beaten the passage is quiet.
hall:     If [(GetFlag 40)], first
          If [(GetFlag 41)], second
          Return
first:    StartEventScript fight1
          Return
second:   StartEventScript fight2
          Return

; Battle music 3, victory 4, the game's defeat tune. A victory marks the band beaten; a
; defeat has the battle return to the title, a retreat leaves the band where it was.
fight1:   If [(StartBattle 6, 3, 4, 0x8000, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1) 1 ==], fled
          SetFlag 40, [1 =]
fled:     Return
fight2:   If [(StartBattle 7, 3, 4, 0x8000, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1) 1 ==], fled
          SetFlag 41, [1 =]
          Return

; The chest gives the axe, once.
chest:    If [(GetFlag 42) 0 ==], empty
          SetFlag 42, [1 =]
          SetActorField 1, 11, [22 =]
          AddItem 11
          PlaySoundOn 0x7011, 0, 0
          NoticeText "AN AXE."
          Return
empty:    NoticeText "THE CHEST IS EMPTY."
          Return

out:      ChangeMap 0x403B, 1, 8, 0
          Return

deeper:   PlaySoundOn 0x7000, 0, 0
          ChangeMap 0x403E, 0, 8, 0
          Return

; Figures (sample/art/figures.txt) by chip line: 0 character 0, 2 character 1, 4 character 2,
; 8 the chest (22 once open), 12 the slime, 14 the bat, 16 the boss.
chips:    .chips 0, 0x0034, 2, 0x0035, 4, 0x0036, 8, 0x0182, 12, 0x0183, 14, 0x0184, 16, 0x0185, 22, 0x0188
patterns: .patterns 0, 0x0046
