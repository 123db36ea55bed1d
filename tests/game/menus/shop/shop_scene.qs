; The shop test scene: the leader on the sample's layered map (0x3010-0x3012) facing a
; shopkeeper one cell above. Talking to the shopkeeper opens the shop with five goods: the herb
; (1), key 7 (not in the item table: the list leaves it out), the sword (10), the tent (4, price
; 0 in the tests' prices) and the mail (20).
;
; The talk script pops every shop event in order: Work[0] counts them, Work[1..20] hold the first
; 20 (later ones only count), Work[100] the last one. A good chosen (3) and a purchase (4) put a
; line in the panel; the shop's close (0) ends the talk.
.scene 0, 0x3010, 0x3011, 0x3012, 0, 2
.string "Shop"
.entry 14, 12, 2, 2, 0, 128, 0, 100, chips, patterns, init, enter, leader
.actor 14, 11, 2, 6, 0, 0, 0, talk

init:     Return
enter:    Return

; The leader walks where the keys say and talks to whom it pushes against; while a window is
; open (the camp menu) it stands still.
leader:   If [(FieldControl) 0 ==], rest
          ControlActor 0
          CheckTrigger
          TalkToFront
          WalkStep 0, 8
rest:     Yield
          Jump leader

talk:     PanelBeginMessage
          PanelSetSpeaker "SHOPKEEPER"
          PanelSetMessage "WELCOME. TAKE A LOOK."
          SetWork 0, [0 =]
          OpenShop 1, 7, 10, 4, 20
next:     PopShopEvent 100
          SetWork 0, [1 +=]
          Switch [(GetWork 0)], 1 => w1, 2 => w2, 3 => w3, 4 => w4, 5 => w5, 6 => w6, 7 => w7, 8 => w8, 9 => w9, 10 => w10, 11 => w11, 12 => w12, 13 => w13, 14 => w14, 15 => w15, 16 => w16, 17 => w17, 18 => w18, 19 => w19, 20 => w20, react
w1:       SetWork 1, [(GetWork 100) =]
          Jump react
w2:       SetWork 2, [(GetWork 100) =]
          Jump react
w3:       SetWork 3, [(GetWork 100) =]
          Jump react
w4:       SetWork 4, [(GetWork 100) =]
          Jump react
w5:       SetWork 5, [(GetWork 100) =]
          Jump react
w6:       SetWork 6, [(GetWork 100) =]
          Jump react
w7:       SetWork 7, [(GetWork 100) =]
          Jump react
w8:       SetWork 8, [(GetWork 100) =]
          Jump react
w9:       SetWork 9, [(GetWork 100) =]
          Jump react
w10:      SetWork 10, [(GetWork 100) =]
          Jump react
w11:      SetWork 11, [(GetWork 100) =]
          Jump react
w12:      SetWork 12, [(GetWork 100) =]
          Jump react
w13:      SetWork 13, [(GetWork 100) =]
          Jump react
w14:      SetWork 14, [(GetWork 100) =]
          Jump react
w15:      SetWork 15, [(GetWork 100) =]
          Jump react
w16:      SetWork 16, [(GetWork 100) =]
          Jump react
w17:      SetWork 17, [(GetWork 100) =]
          Jump react
w18:      SetWork 18, [(GetWork 100) =]
          Jump react
w19:      SetWork 19, [(GetWork 100) =]
          Jump react
w20:      SetWork 20, [(GetWork 100) =]
          Jump react
react:    Switch [(GetWork 100)], 0 => closed, 3 => chosen, 4 => bought, next
chosen:   PanelClearMessage
          PanelSetMessage "HOW MANY WOULD YOU LIKE?"
          Jump next
bought:   PanelClearMessage
          PanelSetMessage "THANK YOU. ANYTHING ELSE?"
          Jump next
closed:   PanelEndMessage
          Return

chips:    .chips 0, 0x0034
patterns: .patterns 0, 0x0046
