; The port (scene file 0x403D, place 2 of the place table, the second dot on the world map).
; The sorted tile map of sample/maps/port.txt (kind 1) on the port's own chips (0x3040) and
; composites (0x3043, the sea's frames), the travelling tune, a sailor on the quay who talks, a
; save stone that writes the automatic save, and the boat at the pier's end that sails to the
; town.
;
; Flags: 20 the sailor has spoken once.
.scene 1, 0x3006, 0x3040, 0x3043, 2, 2
.string "Port"
; 0: on the square; 1: off the boat from the town, on the pier.
.entry 20, 20, 2, 2, 0, 8, 0, 10, chips, patterns, init, enter, leader
.entry 19, 5, 2, 6, 0, 8, 0, 10, chips, patterns, init, enter, leader
.actor 20, 21, 2, 2, 2, 0, follower, 0
.actor 24, 9, 2, 6, 20, 0, 0, sailor
.actor 14, 18, 2, 6, 24, 0, 0, stone
; The pier's last row of planks, entered going on north into the sea: the boat.
.trigger 17, 2, -1, 1, 5, 1, pier

init:     Return

; The map change brings the view in, and the place's caption, which closes by itself: an open
; caption would keep the field control from opening the camp menu. The map's effects are the
; sea's moving frames.
enter:    PlayMusic 2
          StartMapEffects
          Return

; The leader walks where the keys say, enters triggers and talks to whom it faces. The field
; control comes first: Esc, the right button or the status panel's buttons open the camp menu
; (the Map on its item page shows the world map). Its answer is not waited on: while the place
; name's caption is open it says the field takes no input, and the leader would stand until it
; closed.
leader:   FieldControl
          ControlActor 0
          CheckTrigger
          TalkToFront
          WalkStep 0, 8
          Yield
          Jump leader

; The follower starts on the leader's cell and walks the leader's trail.
follower: JoinLeader 1
follow:   If [(FollowTrail 1) 4 <], off
          Step 1, 8
rest:     Yield
          Jump follow
; Off the trail (4): the trail no longer holds its cell (the leader walked round it, the trail
; is empty after a load, or the follower fell behind by more than the trail holds). It walks
; toward the leader by the map's paths until it stands on the trail again. From then on it is
; not solid (status bit 0x20) until the next map change: one that walks up to the leader or
; stands on the leader's way back must never block the leader.
off:      SetActorField 1, 12, [0x20 |=]
          If [(PathToActor 1, 0)], rest
          Step 1, 8
          Jump rest

sailor:   PanelBeginMessage
          PanelSetSpeaker "SAILOR"
          If [(GetFlag 20)], first
          PanelSetMessage "THE SEA IS CALM. A GOOD DAY TO SAIL."
          Jump bye
first:    SetFlag 20, [1 =]
          PanelSetMessage "MY BOAT WAITS AT THE END OF THE PIER."
          PanelWaitKey
          PanelClearMessage
          PanelSetMessage "STEP ABOARD WHEN YOU WANT TO SAIL TO THE TOWN."
bye:      PanelWaitKey
          PanelEndMessage
          Return

; The save stone writes the automatic save, the one Continue starts from.
stone:    PanelBeginMessage
          PanelSetMessage "A STONE GLOWS HERE. SAVE THE JOURNEY?"
          PanelWaitText
          ChoiceWindow 24, 14, 6, 2, 1, "SAVE", "LEAVE"
          WaitWindows
          If [(GetValue 15) 0 ==], leave
          AutoSave
          PanelClearMessage
          PanelSetMessage "THE JOURNEY IS SAVED."
          PanelWaitKey
leave:    PanelEndMessage
          Return

; The boat: the question waits for the player, so it runs as the event while the party stands.
; The town's entry 1 is its path below the house's door.
pier:     StartEventScript sail
          Return
sail:     PanelBeginMessage
          PanelSetMessage "SAIL TO THE TOWN?"
          PanelWaitText
          ChoiceWindow 24, 14, 6, 2, 1, "YES", "NO"
          WaitWindows
          PanelEndMessage
          If [(GetValue 15) 0 ==], stay
          ChangeMap 0x403B, 1, 8, 0
stay:     Return

; The hero, the mage who follows, the sailor and the save stone (sample/art/figures.txt).
chips:    .chips 0, 0x0034, 2, 0x0035, 20, 0x0187, 24, 0x0189
patterns: .patterns 0, 0x0046
