; The cave behind the town's door (scene file 0x403C): the sample's sorted tile map (kind 1)
; from sample/maps/cave.txt, its own music, one way back out.
.scene 1, 0x3004, 0x3002, 0x3003, 1, 1
.string "Cave"
.entry 10, 14, 2, 0, 0, 24, 0, 18, chips, patterns, init, enter, leader
.trigger 10, 16, -1, 0, 2, 1, out

init:     Return

; The map change brings the view in. The automatic save is written here rather than by the
; town's map change, which saves the scene being left: Continue then starts in the cave.
enter:    PlayMusic 1
          SetPlaceNameMode 0
          AutoSave
          Return

; ControlActor only steers; the step comes after the checks, so that pushing against an
; actor talks to it instead of spending the step in place.
leader:   ControlActor 0
          CheckTrigger
          TalkToFront
          WalkStep 0, 8
          Yield
          Jump leader

out:      ChangeMap 0x403B, 1, 8, 0
          Return

; Figures (sample/art/figures.txt) by chip line: 0 character 0, 2 character 1, 4 character 2,
; 12 the slime, 14 the bat, 16 the boss.
chips:    .chips 0, 0x0034, 2, 0x0035, 4, 0x0036, 12, 0x0183, 14, 0x0184, 16, 0x0185
patterns: .patterns 0, 0x0046
